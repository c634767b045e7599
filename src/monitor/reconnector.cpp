/*
 * Reconnects to one port entry with a doubling back-off. It is driven by the monitor's loss and
 * failure signals and by its own single-shot timer. keep_up() arms it, stop() disarms it, and a
 * net status of Online resets the delay.
 */
#include "monitor/reconnector.h"

#include <algorithm>

#include "monitor/link_monitor.h"

namespace hxt {

Reconnector::Reconnector(LinkMonitor& monitor) : monitor_(monitor) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &Reconnector::attempt);
  connect(&monitor_, &LinkMonitor::link_lost, this, &Reconnector::lost);
  connect(&monitor_, &LinkMonitor::connect_failed, this, &Reconnector::lost);
  connect(&monitor_, &LinkMonitor::net_status_changed, this, [this](NetStatus status) {
    if (status == NetStatus::Online) delay_ms_ = reconnect_first_ms;
  });
}

void Reconnector::keep_up(const std::string& port_entry) {
  port_entry_ = port_entry;
  active_ = true;
  delay_ms_ = reconnect_first_ms;
  timer_.stop();
  if (!monitor_.link_enabled()) monitor_.connect_port(port_entry_);
}

void Reconnector::stop() {
  active_ = false;
  timer_.stop();
}

void Reconnector::lost() {
  // A loss reported while a wait already runs does not restart that wait, so one event seen as
  // both lost and failed leads to one attempt.
  if (!active_ || timer_.isActive()) return;
  timer_.start(delay_ms_);
  emit wait_started();
}

void Reconnector::attempt() {
  if (!active_ || monitor_.link_enabled()) return;
  emit retrying(QString::fromStdString(port_entry_), delay_ms_);
  // The delay doubles before each attempt, so the waits run 1000, 2000, 4000, 8000, 16000, 32000,
  // then 60000 from there on.
  delay_ms_ = std::min(delay_ms_ * 2, reconnect_longest_ms);
  monitor_.connect_port(port_entry_);
}

}  // namespace hxt
