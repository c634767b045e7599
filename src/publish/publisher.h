#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "link/status_record.h"
#include "publish/broker_client.h"
#include "publish/mqtt_connection.h"
#include "publish/mqtt_options.h"
#include "publish/state_message.h"
#include "settings/working_settings.h"

namespace hxt {

// The kinds of event message the monitor sends.
namespace event_kind {
inline constexpr std::string_view connect = "connect";
inline constexpr std::string_view disconnect = "disconnect";
inline constexpr std::string_view communications_lost = "communications_lost";
inline constexpr std::string_view communications_back = "communications_back";
inline constexpr std::string_view trip_status = "trip_status";
}  // namespace event_kind

// Publishes every accepted packet as PREFIX/state, events as PREFIX/events and the monitor's
// presence as PREFIX/status, so that machines elsewhere follow the relay through a broker.
// Lives on the Qt thread; the network runs on the connection's own thread, so publishing never
// waits for the broker and a broker that is down holds nothing else up.
class Publisher : public BrokerClient {
  Q_OBJECT

 public:
  explicit Publisher(MqttOptions options, QObject* parent = nullptr);
  ~Publisher() override;

  // Starts connecting; false (with status_text() saying why) if the client cannot be set up.
  bool start();
  // Sends what is queued and "offline", waits until the broker has them (a few seconds at
  // most) and disconnects.
  void stop();

  // One accepted packet: decoded and converted on a copy of the record, so the window's record
  // and settings stay as they are. Only the newest state waits while the broker is away.
  void publish_state(std::span<const uint8_t, packet_size> packet, int32_t count,
                     const WorkingSettings& settings,
                     std::chrono::system_clock::time_point time = std::chrono::system_clock::now());
  // The same for the packet as the packet handler receives it; any length but 24 is ignored.
  void publish_packet(const std::string& packet, int32_t count, const WorkingSettings& settings);
  // One event (see event_kind); QoS 1, queued up to the limit while the broker is away.
  void publish_event(std::chrono::system_clock::time_point time, std::string_view kind,
                     std::string_view text);

  uint64_t dropped_events() const { return dropped_total_; }
  const MqttOptions& options() const { return options_; }

 signals:
  void events_dropped(quint64 count, const QString& text);

 private:
  MqttOptions options_;
  std::string state_topic_;
  std::string event_topic_;
  StatusRecord record_;
  std::string buffer_;
  std::string unit_;
  uint64_t dropped_total_ = 0;
};

}  // namespace hxt
