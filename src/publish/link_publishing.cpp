/*
 * Turns the monitor's signals into broker events and sampled state publications. A connect clears
 * the last trip status, so trip changes are compared only within one connection. A loss sets a
 * flag, and the next accepted packet then publishes a back event.
 */
#include "publish/link_publishing.h"

#include <chrono>

#include "monitor/link_monitor.h"

namespace hxt {

LinkPublishing::LinkPublishing(LinkMonitor& monitor, Publisher& publisher,
                               const WorkingSettings& settings, int every)
    : publisher_(publisher), settings_(settings), every_(every > 0 ? every : 1) {
  connect(&monitor, &LinkMonitor::packet_accepted, this, &LinkPublishing::packet_accepted);
  connect(&monitor, &LinkMonitor::link_connected, this, [this](const QString& port) {
    last_trip_status_.reset();
    event(event_kind::connect, QStringLiteral("Connected to %1").arg(port));
  });
  connect(&monitor, &LinkMonitor::link_disconnected, this,
          [this] { event(event_kind::disconnect, QStringLiteral("Disconnected")); });
  connect(&monitor, &LinkMonitor::link_lost, this, [this](const QString& reason) {
    lost_ = true;
    event(event_kind::communications_lost, QStringLiteral("Communications lost (%1)").arg(reason));
  });
}

void LinkPublishing::event(std::string_view kind, const QString& text) {
  publisher_.publish_event(std::chrono::system_clock::now(), kind, text.toStdString());
}

void LinkPublishing::packet_accepted(const AcceptedPacket& packet) {
  if (lost_) {
    lost_ = false;
    event(event_kind::communications_back, QStringLiteral("Communications back"));
  }
  const int32_t trip = packet.record.trip_status;
  if (last_trip_status_ && *last_trip_status_ != trip) {
    // Both codes are shown as two hex digits: a trip status of 5 followed by 26 gives "Trip status
    // 05 to 1a".
    event(event_kind::trip_status, QStringLiteral("Trip status %1 to %2")
                                       .arg(*last_trip_status_, 2, 16, QLatin1Char('0'))
                                       .arg(trip, 2, 16, QLatin1Char('0')));
  }
  last_trip_status_ = trip;
  // The increment comes after the test, so the first packet is published; with every_ 3, packets
  // 0, 3, 6 and so on go out.
  if (accepted_++ % every_ == 0) {
    publisher_.publish_packet(packet.bytes, packet.packet_count, settings_);
  }
}

}  // namespace hxt
