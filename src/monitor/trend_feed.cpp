#include "monitor/trend_feed.h"

#include "monitor/link_monitor.h"

namespace hxt {

namespace {

std::string events_path(const WorkingSettings& settings, bool datalog_on) {
  return datalog_on ? events_file_name(settings.FileName) : std::string();
}

}  // namespace

TrendFeed::TrendFeed(LinkMonitor& monitor, const WorkingSettings& settings,
                     EventsFile::FailureReport on_file_failure)
    : settings_(settings),
      recorder_(events_path(settings, monitor.datalog_on()), std::move(on_file_failure)) {
  connect(&monitor, &LinkMonitor::link_connected, this, [this, &monitor](const QString& port) {
    // The datalog settings may have changed since the last connect, and a watch of a remote
    // relay logs only when it says so.
    recorder_.set_events_file(events_path(settings_, monitor.datalog_on()));
    recorder_.connected(TrendRecorder::wall_clock_ms(), port.toStdString());
  });
  connect(&monitor, &LinkMonitor::packet_accepted, this, [this](const AcceptedPacket& packet) {
    recorder_.packet(TrendRecorder::wall_clock_ms(), packet.record, settings_);
  });
  connect(&monitor, &LinkMonitor::link_lost, this, [this](const QString&) {
    recorder_.communications_lost(TrendRecorder::wall_clock_ms(), silence_limit_ms / 1000);
  });
  connect(&monitor, &LinkMonitor::link_disconnected, this,
          [this] { recorder_.disconnected(TrendRecorder::wall_clock_ms()); });
}

}  // namespace hxt
