#pragma once

#include <QString>

#include <memory>

namespace hxt {

class HxtApplication;
struct CommandLine;
class LinkMonitor;
class TMainForm;
class PageSwitcher;
class TrendFeed;
class TrendsPanel;
class TripNotifier;

// The one start-up of every program that shows the monitor's window (hxt8120, the load
// benchmark's monitor, the screenshot tool): the application object (unless one exists), its
// name and icon, the compiled-in pictures, the serial layer's message catalogue, then the
// window, shown.
class ProgramStart {
 public:
  // Everything but the window, which comes with show_window.
  ProgramStart(int& argc, char** argv);
  ~ProgramStart();
  ProgramStart(const ProgramStart&) = delete;
  ProgramStart& operator=(const ProgramStart&) = delete;

  TMainForm& show_window();
  TMainForm& window() { return *window_; }
  // The Trends page in the window, and what switches to it; with show_window.
  TrendsPanel& trends() { return *trends_; }
  PageSwitcher& pages() { return *pages_; }
  TrendFeed& trend_feed() { return *trend_feed_; }
  TripNotifier& trip_notifier() { return *notifier_; }

  // Chooses the port in the list (listing it first when the machine's list does not show it,
  // as for a pseudo-terminal) and presses Enable; true when the link was enabled.
  bool connect_to(const QString& port);

  // What the command line asked for: the port preselected or connected, this run's datalog
  // folder. False (with a line on standard error) when the port cannot be offered.
  bool apply(const CommandLine& line);

  // Runs the event loop until the window is closed.
  int exec();

 private:
  // The running link's trends and events on the window's Trends page (View > Trends Page,
  // Ctrl+T), new trips notified, past datalogs from File > Open Datalog.
  void add_trends();
  // Chooses the port in the list, as the user would; false when it is not listed.
  bool select_port(const QString& port);

  std::unique_ptr<HxtApplication> own_app_;
  std::unique_ptr<TMainForm> window_;
  std::unique_ptr<TrendFeed> trend_feed_;
  TrendsPanel* trends_ = nullptr;     // owned by the window
  PageSwitcher* pages_ = nullptr;     // owned by the window
  TripNotifier* notifier_ = nullptr;  // owned by the window
};

}  // namespace hxt
