#pragma once

#include <QObject>

#include <string>

#include "monitor/reconnector.h"

class QPushButton;

namespace hxt {

class LinkMonitor;
class StatusBar;
struct WorkingSettings;

// The window's automatic reconnection (Program Settings, "Reconnect automatically after a
// communications loss"): keeps the link up when the option is on, shows what went wrong in the
// status bar instead of a box, and while it waits to try again the button reads "Disable" and
// stops the waiting.
class WindowReconnect : public QObject {
 public:
  WindowReconnect(LinkMonitor& link, const WorkingSettings& settings, StatusBar& status,
                  QPushButton& button);

  Reconnector& reconnector() { return reconnector_; }
  // The Enable/Disable button was pressed: true when it was handled here (the link kept up, or a
  // wait stopped), false when the link is to connect or disconnect as without the option.
  bool click(const std::string& port_entry);
  // The option was read or changed.
  void apply_setting();

 private:
  LinkMonitor& link_;
  const WorkingSettings& settings_;
  StatusBar& status_;
  QPushButton& button_;
  Reconnector reconnector_;
};

}  // namespace hxt
