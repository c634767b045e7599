#pragma once

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace hxt {

class LinkMonitor;
class Reconnector;
class StatusBar;
struct ColorScheme;
struct WorkingSettings;

// File > Watch Remote Relay: asks where, then runs the window's link on a monitor elsewhere
// through the broker. Disconnecting (the Enable button, the indicator) ends the watch as it
// ends a port's link. While a watch does not log, the datalog panel says so.
class RemoteWatch : public QObject {
  Q_OBJECT

 public:
  // The item goes into `file_menu` before `before` (Exit).
  RemoteWatch(QWidget& owner, QMenu& file_menu, QAction* before, LinkMonitor& link,
              Reconnector& reconnector, WorkingSettings& settings, const ColorScheme& colors,
              StatusBar& status);

  QAction* action() const { return action_; }
  void start();

 private:
  void show_datalog_state();

  QWidget& owner_;
  LinkMonitor& link_;
  Reconnector& reconnector_;
  WorkingSettings& settings_;
  const ColorScheme& colors_;
  StatusBar& status_;
  QAction* action_;
};

}  // namespace hxt
