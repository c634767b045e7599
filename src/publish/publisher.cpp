#include "publish/publisher.h"

#include <QMetaObject>

#include "publish/status_texts.h"

namespace hxt {

Publisher::Publisher(MqttOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      state_topic_(options_.topic_prefix + "/state"),
      event_topic_(options_.topic_prefix + "/events") {
  buffer_.reserve(4096);
}

Publisher::~Publisher() {
  stop();
}

bool Publisher::start() {
  if (connection_) return true;
  const QString broker = QString::fromStdString(endpoint_text(options_.endpoint));
  // The handlers run on the connection's thread and only post to this object; none runs once
  // the connection is stopped, which the destructor does, and Qt drops what is still posted.
  MqttConnection::Handlers handlers;
  handlers.connected = [this, broker] {
    QMetaObject::invokeMethod(
        this,
        [this, broker] {
          connected_ = true;
          const QString text = connected_text(broker);
          set_status(text);
          emit connected(text);
        },
        Qt::QueuedConnection);
  };
  handlers.disconnected = [this, broker](const std::string& reason, bool was_connected,
                                         int retry_ms) {
    const QString text = disconnected_text(broker, reason, was_connected, retry_ms);
    QMetaObject::invokeMethod(
        this,
        [this, text] {
          connected_ = false;
          set_status(text);
          emit disconnected(text);
        },
        Qt::QueuedConnection);
  };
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
  connection_ = std::make_unique<MqttConnection>(options_, session, std::move(handlers));
  const std::string error = connection_->start();
  if (!error.empty()) {
    connection_.reset();
    set_status(QString::fromStdString(error));
    emit disconnected(status_text_);
    return false;
  }
  set_status(QStringLiteral("MQTT: connecting to %1").arg(broker));
  return true;
}

void Publisher::stop() {
  if (!connection_) return;
  connection_->stop();
  connection_.reset();
  if (connected_) {
    connected_ = false;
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
  if (unit != unit_) unit_ = std::string(unit);
  StateTexts texts;
  texts.unit = unit;
  texts.ct_selected = settings.ct_selected;
  texts.voltage_selected = settings.voltage_selected;
  build_state_message(buffer_, record_, packet, count, texts, local_message_time(time));
  if (connection_) {
    connection_->post_latest({state_topic_, buffer_, options_.state_qos, true});
  }
}

void Publisher::publish_packet(const std::string& packet, int32_t count,
                               const WorkingSettings& settings) {
  if (packet.size() != static_cast<std::size_t>(packet_size)) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(packet.data());
  publish_state(std::span<const uint8_t, packet_size>(bytes, packet_size), count, settings);
}

void Publisher::publish_event(std::chrono::system_clock::time_point time, std::string_view kind,
                              std::string_view text) {
  std::string message;
  build_event_message(message, local_message_time(time), unit_, kind, text);
  if (connection_) connection_->post({event_topic_, std::move(message), 1, false});
}

void Publisher::set_status(const QString& text) {
  status_text_ = text;
  emit status_changed(text);
}

}  // namespace hxt
