/*
 * Wraps one MqttConnection and turns its thread's connect and disconnect reports into status texts
 * and signals on this object's thread. Both a failed start and a stop leave connection_ null.
 */
#include "publish/broker_client.h"

#include <utility>

#include "publish/status_texts.h"

namespace hxt {

bool BrokerClient::start_connection(const MqttOptions& options,
                                    const MqttConnection::Session& session,
                                    MqttConnection::Handlers handlers) {
  const QString broker = QString::fromStdString(endpoint_text(options.endpoint));
  handlers.connected = [this, broker] {
    // The handler runs on the connection thread, so the work is posted as a queued call;
    // connected_ and the signals are touched only on this object's thread.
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
    // The text is built on the connection thread, and only the finished text crosses over to this
    // object.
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
  connection_ = std::make_unique<MqttConnection>(options, session, std::move(handlers));
  const std::string error = connection_->start();
  if (!error.empty()) {
    // A client that fails to start is dropped at once, so has_connection() stays false and
    // stop_connection() does nothing.
    connection_.reset();
    set_status(QString::fromStdString(error));
    emit disconnected(status_text_);
    return false;
  }
  set_status(QStringLiteral("MQTT: connecting to %1").arg(broker));
  return true;
}

void BrokerClient::stop_connection(std::chrono::milliseconds grace) {
  if (!connection_) return;
  connection_->stop(grace);
  connection_.reset();
}

void BrokerClient::set_status(const QString& text) {
  status_text_ = text;
  emit status_changed(text);
}

}  // namespace hxt
