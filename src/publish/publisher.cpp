/*
 * Turns accepted packets and events into messages on PREFIX/state and PREFIX/events and posts them
 * to the connection that BrokerClient holds. Each publish posts only when connection() gives one,
 * so nothing is sent before start or after stop. Reports of dropped events come from the
 * connection's thread and are moved to this object's thread before the running total, the status
 * and the signal change.
 */
#include "publish/publisher.h"

#include <QMetaObject>

#include "publish/status_texts.h"

namespace hxt {

Publisher::Publisher(MqttOptions options, QObject* parent)
    : BrokerClient(parent),
      options_(std::move(options)),
      state_topic_(options_.topic_prefix + "/state"),
      event_topic_(options_.topic_prefix + "/events") {
  // buffer_ is reused for every state message, so one reservation serves them all.
  buffer_.reserve(4096);
}

Publisher::~Publisher() {
  stop();
}

bool Publisher::start() {
  if (has_connection()) return true;
  MqttConnection::Handlers handlers;
  // This handler runs on the connection's thread, so it only queues the work onto this object's
  // thread, where dropped_total_ is read and changed.
  handlers.dropped = [this](uint64_t count) {
    QMetaObject::invokeMethod(
        this,
        [this, count] {
          dropped_total_ += count;
          const QString text = QStringLiteral(
                                   "MQTT: %1 events dropped while the broker was unreachable "
                                   "(%2 in all)")
                                   .arg(count)
                                   .arg(dropped_total_);
          set_status(text);
          emit events_dropped(count, text);
        },
        Qt::QueuedConnection);
  };
  MqttConnection::Session session;
  session.status_topic = options_.topic_prefix + "/status";
  return start_connection(options_, session, std::move(handlers));
}

void Publisher::stop() {
  if (!has_connection()) return;
  stop_connection(std::chrono::seconds(2));
  // The disconnect is reported only if the connection had been up, so stopping before any connect
  // emits nothing.
  if (is_connected()) {
    set_connected(false);
    const QString text = QStringLiteral("MQTT: disconnected from %1")
                             .arg(QString::fromStdString(endpoint_text(options_.endpoint)));
    set_status(text);
    emit disconnected(text);
  }
}

void Publisher::publish_state(std::span<const uint8_t, packet_size> packet, int32_t count,
                              const WorkingSettings& settings,
                              std::chrono::system_clock::time_point time) {
  prepare_record(packet, record_, settings);
  const std::string_view unit = unit_text(record_);
  // unit_ keeps the last state's unit for events, which carry no packet; it is copied only when it
  // changes.
  if (unit != unit_) unit_ = std::string(unit);
  StateTexts texts;
  texts.unit = unit;
  texts.ct_selected = settings.ct_selected;
  texts.voltage_selected = settings.voltage_selected;
  build_state_message(buffer_, record_, packet, count, texts, local_message_time(time));
  if (MqttConnection* link = connection()) {
    // The state is retained, so the broker hands the newest one to later subscribers, which
    // RemoteSource reports as retained.
    link->post_latest({state_topic_, buffer_, options_.state_qos, true});
  }
}

void Publisher::publish_packet(const std::string& packet, int32_t count,
                               const WorkingSettings& settings) {
  // The length check makes the fixed-size span below cover exactly the string's bytes.
  if (packet.size() != static_cast<std::size_t>(packet_size)) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(packet.data());
  publish_state(std::span<const uint8_t, packet_size>(bytes, packet_size), count, settings);
}

void Publisher::publish_event(std::chrono::system_clock::time_point time, std::string_view kind,
                              std::string_view text) {
  std::string message;
  build_event_message(message, local_message_time(time), unit_, kind, text);
  // Events are not retained, since an old event would read as new to a later subscriber.
  if (MqttConnection* link = connection()) link->post({event_topic_, std::move(message), 1, false});
}

}  // namespace hxt
