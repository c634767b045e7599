/*
 * Reads what a monitor elsewhere publishes: state messages as JSON whose packet field holds the
 * packet bytes in hex, and status messages as the words online or offline. RemoteSource subscribes
 * to both topics on start. Messages come in on the connection's thread and reach receive through a
 * queued call on this object's thread. receive then emits a packet or a presence signal, or counts
 * the message as malformed.
 */
#include "publish/remote_source.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaObject>

#include "publish/status_texts.h"

namespace hxt {

namespace {

// Either letter case is accepted, and -1 marks any other character: 'b' gives 11, 'g' gives -1.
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
  // Any other length is refused before decoding, so a field of 46 digits never yields a short
  // packet.
  if (hex.size() != 2 * packet_size) return std::nullopt;
  std::array<uint8_t, packet_size> packet{};
  for (int i = 0; i < packet_size; ++i) {
    const int high = hex_digit(hex[2 * i]);
    const int low = hex_digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit of each pair is the high nibble: "1f" gives 0x1f, which is 31.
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
    : BrokerClient(parent),
      options_(std::move(options)),
      state_topic_(options_.topic_prefix + "/state"),
      status_topic_(options_.topic_prefix + "/status") {}

RemoteSource::~RemoteSource() {
  stop();
}

bool RemoteSource::start() {
  if (has_connection()) return true;
  MqttConnection::Handlers handlers;
  handlers.message = [this](const std::string& topic, const std::string& payload, bool retained) {
    // The queued call holds its own copies of topic and payload, so it does not rely on the
    // handler's references when it runs later.
    QMetaObject::invokeMethod(
        this, [this, topic, payload, retained] { receive(topic, payload, retained); },
        Qt::QueuedConnection);
  };
  MqttConnection::Session session;
  session.subscriptions = {state_topic_, status_topic_};
  session.subscription_qos = 1;
  return start_connection(options_, session, std::move(handlers));
}

void RemoteSource::stop() {
  stop_connection(std::chrono::milliseconds(500));
  // Unlike Publisher::stop, this clears the connected state unconditionally and emits no
  // disconnected signal.
  set_connected(false);
}

void RemoteSource::receive(const std::string& topic, const std::string& payload, bool retained) {
  // A state or status message that cannot be read falls through to the malformed count below
  // instead of returning.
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
  // The running total goes out with each signal, so listeners need not count for themselves.
  ++malformed_;
  emit malformed_message(malformed_, QStringLiteral("MQTT: ignored an unreadable message on %1")
                                         .arg(QString::fromStdString(topic)));
}

}  // namespace hxt
