#include "publish/remote_source.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaObject>

#include "publish/status_texts.h"

namespace hxt {

namespace {

int hex_digit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::array<uint8_t, packet_size>> packet_of_state_message(std::string_view json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonValue field = document.object().value(QLatin1String("packet"));
  if (!field.isString()) return std::nullopt;
  const QString hex = field.toString();
  if (hex.size() != 2 * packet_size) return std::nullopt;
  std::array<uint8_t, packet_size> packet{};
  for (int i = 0; i < packet_size; ++i) {
    const int high = hex_digit(hex[2 * i]);
    const int low = hex_digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    packet[static_cast<std::size_t>(i)] = static_cast<uint8_t>(high << 4 | low);
  }
  return packet;
}

std::optional<bool> parse_status_message(std::string_view payload) {
  if (payload == "online") return true;
  if (payload == "offline") return false;
  return std::nullopt;
}

RemoteSource::RemoteSource(MqttOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      state_topic_(options_.topic_prefix + "/state"),
      status_topic_(options_.topic_prefix + "/status") {}

RemoteSource::~RemoteSource() {
  stop();
}

bool RemoteSource::start() {
  if (connection_) return true;
  const QString broker = QString::fromStdString(endpoint_text(options_.endpoint));
  // As in the publisher: the handlers only post to this object and stop before it goes.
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
  handlers.message = [this](const std::string& topic, const std::string& payload, bool retained) {
    QMetaObject::invokeMethod(
        this, [this, topic, payload, retained] { receive(topic, payload, retained); },
        Qt::QueuedConnection);
  };
  MqttConnection::Session session;
  session.subscriptions = {state_topic_, status_topic_};
  session.subscription_qos = 1;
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

void RemoteSource::stop() {
  if (!connection_) return;
  connection_->stop(std::chrono::milliseconds(500));
  connection_.reset();
  connected_ = false;
}

void RemoteSource::receive(const std::string& topic, const std::string& payload, bool retained) {
  if (topic == state_topic_) {
    if (const auto packet = packet_of_state_message(payload)) {
      emit packet_received(QByteArray(reinterpret_cast<const char*>(packet->data()), packet_size),
                           retained);
      return;
    }
  } else if (topic == status_topic_) {
    if (const auto online = parse_status_message(payload)) {
      emit publisher_status(*online);
      return;
    }
  } else {
    return;  // not subscribed: nothing of ours
  }
  ++malformed_;
  emit malformed_message(malformed_, QStringLiteral("MQTT: ignored an unreadable message on %1")
                                         .arg(QString::fromStdString(topic)));
}

void RemoteSource::set_status(const QString& text) {
  status_text_ = text;
  emit status_changed(text);
}

}  // namespace hxt
