#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "publish/mqtt_connection.h"
#include "publish/mqtt_options.h"

namespace hxt {

// What the publisher and the remote source share: one connection to the broker, whose state
// its thread posts to this object on the Qt thread, told as texts for a status bar or standard
// error.
class BrokerClient : public QObject {
  Q_OBJECT

 public:
  bool is_connected() const { return connected_; }
  const QString& status_text() const { return status_text_; }

 signals:
  void connected(const QString& text);
  void disconnected(const QString& text);
  // Each state change and message above, and those of the client's own.
  void status_changed(const QString& text);

 protected:
  explicit BrokerClient(QObject* parent) : QObject(parent) {}

  // Adds the connected and disconnected handlers to `handlers` and starts the connection. The
  // handlers only post to this object, and none runs once the connection is stopped, which
  // the client does before it goes. False, told as a disconnect, when the client library
  // cannot be set up.
  bool start_connection(const MqttOptions& options, const MqttConnection::Session& session,
                        MqttConnection::Handlers handlers);
  // Stops the connection, giving its thread up to `grace` to send what waits.
  void stop_connection(std::chrono::milliseconds grace);
  bool has_connection() const { return connection_ != nullptr; }
  MqttConnection* connection() const { return connection_.get(); }
  void set_status(const QString& text);
  void set_connected(bool connected) { connected_ = connected; }

 private:
  std::unique_ptr<MqttConnection> connection_;
  bool connected_ = false;
  QString status_text_;
};

}  // namespace hxt
