#pragma once

#include <QTimer>
#include <QWidget>

namespace hxt {

class EventList;
class TrendFeed;
class TrendsPage;
struct ColorScheme;
struct WorkingSettings;

// The live trends and the event list of the running link, in a window of their own beside the
// main window: what the feed recorded, rendered once a second while shown. A new trip raises
// the main window's attention.
class TrendsWindow : public QWidget {
  Q_OBJECT

 public:
  TrendsWindow(TrendFeed& feed, const WorkingSettings& settings, QWidget* alert_owner);

  TrendsPage* trends() const { return trends_; }
  EventList* events() const { return events_; }

  // The unit and the configured CT and voltage decide amperes and volts, or %.
  void update_units(int unit_variant);
  void set_colors(const ColorScheme& scheme);

 private:
  TrendFeed& feed_;
  const WorkingSettings& settings_;
  TrendsPage* trends_ = nullptr;
  EventList* events_ = nullptr;
  QTimer refresh_;
};

}  // namespace hxt
