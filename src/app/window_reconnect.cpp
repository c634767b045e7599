/*
 * Ties the reconnector to the link's signals, the status bar and the Enable/Disable button. While
 * the auto-reconnect setting is on, losses and failed connects show as status hints, going online
 * clears the hint, and a started wait relabels the button. click() and apply_setting() are the
 * window's two ways in.
 */
#include "app/window_reconnect.h"

#include <QPushButton>

#include "display/status_bar.h"
#include "monitor/link_monitor.h"
#include "settings/working_settings.h"

namespace hxt {

WindowReconnect::WindowReconnect(LinkMonitor& link, const WorkingSettings& settings,
                                 StatusBar& status, QPushButton& button)
    : link_(link), settings_(settings), status_(status), button_(button), reconnector_(link) {
  // Without a box, what went wrong stays on the indicator.
  connect(&link_, &LinkMonitor::link_lost, this, [this](const QString& reason) {
    if (settings_.auto_reconnect) {
      status_.set_link_hint(tr("Communications lost (%1); reconnecting").arg(reason));
    }
  });
  connect(&link_, &LinkMonitor::connect_failed, this, [this](const QString& reason) {
    if (settings_.auto_reconnect) {
      status_.set_link_hint(QString(reason).replace('\n', ' ') + tr("; trying again"));
    }
  });
  connect(&link_, &LinkMonitor::net_status_changed, this, [this](NetStatus status) {
    if (status == NetStatus::Online && settings_.auto_reconnect) status_.set_link_hint({});
  });
  // Queued: the link going offline sets "Enable" after the wait has begun.
  connect(
      &reconnector_, &Reconnector::wait_started, this,
      [this] {
        // Checked again, because by the time the queued call runs the wait may have ended.
        if (reconnector_.waiting()) button_.setText(QStringLiteral("Disable"));
      },
      Qt::QueuedConnection);
}

bool WindowReconnect::click(const std::string& port_entry) {
  // A running wait comes first: the press stops it and resets both the button and the hint.
  if (reconnector_.waiting()) {
    reconnector_.stop();
    button_.setText(QStringLiteral("Enable"));
    status_.set_link_hint({});
    return true;
  }
  // Only with the option on and the link down does the press start keeping the link up; otherwise
  // any wait is stopped and the caller handles the press.
  if (settings_.auto_reconnect && !link_.link_enabled()) {
    reconnector_.keep_up(port_entry);
    return true;
  }
  reconnector_.stop();
  return false;
}

void WindowReconnect::apply_setting() {
  // Turning the option off also stops a pending wait.
  link_.set_unattended(settings_.auto_reconnect);
  if (!settings_.auto_reconnect) reconnector_.stop();
}

}  // namespace hxt
