/*
 * Adds Watch Remote Relay to the File menu. When it is chosen, the code asks for the broker and
 * topic, stops the reconnector and hands the link a remote packet source. On every connect and
 * disconnect, the status bar's datalog state comes from the remote-datalog setting during a watch
 * and from the normal datalog setting otherwise.
 */
#include "app/remote_watch.h"

#include <QAction>
#include <QMenu>

#include <memory>

#include "app/remote_watch_dialog.h"
#include "display/colors.h"
#include "display/status_bar.h"
#include "monitor/link_monitor.h"
#include "monitor/reconnector.h"
#include "publish/remote_packet_source.h"

namespace hxt {

RemoteWatch::RemoteWatch(QWidget& owner, QMenu& file_menu, QAction* before, LinkMonitor& link,
                         Reconnector& reconnector, WorkingSettings& settings,
                         const ColorScheme& colors, StatusBar& status)
    : owner_(owner),
      link_(link),
      reconnector_(reconnector),
      settings_(settings),
      colors_(colors),
      status_(status),
      action_(new QAction(tr("&Watch Remote Relay..."), &file_menu)) {
  action_->setObjectName(QStringLiteral("WatchRemote1"));
  file_menu.insertAction(before, action_);
  connect(action_, &QAction::triggered, this, &RemoteWatch::start);
  connect(&link_, &LinkMonitor::link_connected, this, &RemoteWatch::show_datalog_state);
  connect(&link_, &LinkMonitor::link_disconnected, this, &RemoteWatch::show_datalog_state);
}

void RemoteWatch::start() {
  const auto options = run_remote_watch_dialog(&owner_, settings_, colors_.background);
  if (!options) return;
  // A port kept up by the reconnector would take the link back from the watch.
  reconnector_.stop();
  // The datalog flag passed here is the one the dialog has just stored in the settings.
  link_.watch(std::make_unique<RemotePacketSource>(*options), settings_.remote_datalog);
}

void RemoteWatch::show_datalog_state() {
  status_.set_datalog_state(link_.watching() ? settings_.remote_datalog : settings_.datalog_enable);
}

}  // namespace hxt
