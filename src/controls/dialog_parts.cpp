/*
 * Small helpers shared by the dialogs, for naming widgets and building the OK/Cancel row.
 */
#include "controls/dialog_parts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>

namespace hxt {

void set_object_names(std::initializer_list<std::pair<QWidget*, const char*>> widgets) {
  for (const auto& [widget, name] : widgets) widget->setObjectName(QString::fromLatin1(name));
}

QHBoxLayout* ok_cancel_row(QPushButton* ok, QPushButton* cancel) {
  ok->setDefault(true);
  auto* row = new QHBoxLayout;
  // With no Cancel, a stretch on each side centres OK.
  if (cancel == nullptr) row->addStretch();
  row->addWidget(ok);
  row->addStretch();
  if (cancel != nullptr) row->addWidget(cancel);
  return row;
}

}  // namespace hxt
