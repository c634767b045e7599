#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "link/status_record.h"
#include "publish/broker_client.h"
#include "publish/mqtt_connection.h"
#include "publish/mqtt_options.h"

namespace hxt {

// The 24 packet bytes of a state message (its "packet" field, 48 hex digits); none for a
// message that is not a JSON object with such a field.
std::optional<std::array<uint8_t, packet_size>> packet_of_state_message(std::string_view json);
// true for "online", false for "offline", none for anything else.
std::optional<bool> parse_status_message(std::string_view payload);

// Follows a monitor elsewhere through the broker: the packets its state messages carry, byte
// for byte, so that they can run through this program's own decoding and pages as if they came
// from a local port, and whether that monitor is online. Lives on the Qt thread.
class RemoteSource : public BrokerClient {
  Q_OBJECT

 public:
  explicit RemoteSource(MqttOptions options, QObject* parent = nullptr);
  ~RemoteSource() override;

  bool start();
  void stop();

  uint64_t malformed_messages() const { return malformed_; }

 signals:
  // Exactly packet_size bytes; retained: the broker's stored last state, sent on subscribing.
  void packet_received(const QByteArray& packet, bool retained);
  void publisher_status(bool online);
  // A message that could not be read, ignored; count is the total so far.
  void malformed_message(quint64 count, const QString& text);

 private:
  void receive(const std::string& topic, const std::string& payload, bool retained);

  MqttOptions options_;
  std::string state_topic_;
  std::string status_topic_;
  uint64_t malformed_ = 0;
};

}  // namespace hxt
