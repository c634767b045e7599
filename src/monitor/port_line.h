#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>

#include "link/com_data_packet.h"
#include "link/com_link.h"
#include "link/com_port.h"
#include "link/frame_sync.h"
#include "link/port_discovery.h"
#include "monitor/device_watch.h"

namespace hxt {

// The serial side of the running link: the port ComPort1 set up for the relay, its packet
// assembler ComDataPacket1, the frame synchronisation, the port list, the watch on the device
// and on the first bytes since a connect. It decides nothing: LinkMonitor says when to open and
// close, and hears every packet the assembler cuts through the handler given at construction.
class PortLine : public QObject {
  Q_OBJECT

 public:
  explicit PortLine(std::function<void(const std::string& packet)> on_packet);
  ~PortLine() override;

  TComPort& port() { return ComPort1_; }
  const QString& port_name() const { return ComPort1_.Port(); }
  bool connected() const { return ComPort1_.Connected(); }
  FrameSync& sync() { return sync_; }
  const SyncState& sync_state() const { return sync_.state(); }
  PortDiscovery& ports() { return ports_; }

  // Puts back the relay's line settings before a connect.
  void prepare();
  // Opens the port and starts the synchronisation, and the device watch when asked; throws
  // what opening the port throws.
  void open(bool watch_device);
  void stop_device_watch() { device_.stop(); }
  // Closes the port if open; going offline cannot be refused, so a failure is dropped.
  void close();

  // Bytes since the connect (from the port, or told by another source of packets).
  bool bytes_seen() const { return bytes_seen_; }
  void forget_bytes() { bytes_seen_ = false; }
  // True the first time after forget_bytes().
  bool note_bytes();

 signals:
  // The first bytes the port delivered since forget_bytes().
  void first_bytes();
  void device_gone(const QString& path);

 private:
  friend class LinkMonitorPeer;

  TComPort ComPort1_;
  TComDataPacket ComDataPacket1_;  // destroyed before the port: it detaches from ComPort1
  FrameSync sync_;
  PortDiscovery ports_;
  DeviceWatch device_;
  bool bytes_seen_ = false;
  TComLink arrival_watch_;
};

}  // namespace hxt
