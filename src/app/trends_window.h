#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace hxt {

class EventList;
class TrendFeed;
class TrendsPage;
struct ColorScheme;
struct WorkingSettings;

// Trends and the event list in a window of their own beside the main window: either the
// running link's, as the feed records them, rendered once a second while shown (a new trip
// raises the main window's attention), or past datalogs read back.
class TrendsWindow : public QWidget {
  Q_OBJECT

 public:
  TrendsWindow(TrendFeed& feed, const WorkingSettings& settings, QWidget* alert_owner);
  ~TrendsWindow() override;

  // Reads the datalog files into a window of their own (deleted when closed); tells the user
  // about files that could not be read and damaged lines that were skipped.
  static TrendsWindow* open_datalogs(const QStringList& paths, QWidget* owner);

  TrendsPage* trends() const { return trends_; }
  EventList* events() const { return events_; }

  // The unit and the configured CT and voltage decide amperes and volts, or %.
  void update_units(int unit_variant);
  void set_colors(const ColorScheme& scheme);

 private:
  struct PastData;
  explicit TrendsWindow(std::unique_ptr<PastData> past);
  void build();

  std::unique_ptr<PastData> past_;
  const WorkingSettings* settings_ = nullptr;
  TrendsPage* trends_ = nullptr;
  EventList* events_ = nullptr;
  QTimer refresh_;
};

}  // namespace hxt
