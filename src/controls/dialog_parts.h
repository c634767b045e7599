#pragma once

#include <initializer_list>
#include <utility>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace hxt {

// Gives each widget its object name, by which tests, accessibility tools and the preferences
// find it.
void set_object_names(std::initializer_list<std::pair<QWidget*, const char*>> widgets);

// The dialogs' button row: OK at the left, the default button, and Cancel at the right; with no
// Cancel, OK alone in the middle.
QHBoxLayout* ok_cancel_row(QPushButton* ok, QPushButton* cancel = nullptr);

}  // namespace hxt
