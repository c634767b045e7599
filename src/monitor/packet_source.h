#pragma once

#include <QObject>
#include <QString>

#include <string>

namespace hxt {

// Whole packets from somewhere other than the serial port: another monitor's packets relayed
// through a broker. They were framed where they were received, so the link takes them as they
// come. Lives on the Qt thread; its signals never wait for the user.
class PacketSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // What messages and events name the source by.
  virtual QString name() const = 0;
  // A few characters for the status bar's panel that names a port.
  virtual QString short_name() const = 0;
  // Starts delivering; a failure to start comes as problem() and leaves the source stopped.
  virtual bool start() = 0;
  // No signal comes after it returns.
  virtual void stop() = 0;

 signals:
  void packet_arrived(const std::string& packet);
  // Whether the far end says it is receiving from its relay.
  void presence_changed(bool online);
  // Something the user should read (the broker refused or went away); the source keeps trying.
  void problem(const QString& text);
  // The source is reachable again after a problem.
  void recovered(const QString& text);
};

}  // namespace hxt
