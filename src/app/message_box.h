#pragma once

#include <QString>

class QWidget;

namespace hxt {

// The program's own modal message box; returns the modal result of the button that closed it.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, int button_set);

}  // namespace hxt
