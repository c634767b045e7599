#pragma once

#include <QWidget>

#include "display/colors.h"

class QPushButton;

namespace hxt {

class EventList;
class TrendsPage;

// The trends above the event list, in a splitter the user can move; a click on an event shows
// the minutes around it. Its Return button is for the main window, and hidden elsewhere.
class TrendsPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TrendsPanel(QWidget* parent = nullptr);

  TrendsPage* Trends = nullptr;
  EventList* Events = nullptr;
  QPushButton* Return_Button = nullptr;  // "Return to Main Page"

  void set_colors(const ColorScheme& scheme);
};

}  // namespace hxt
