/*
 * Builds and drives the serial link. The constructor fixes the port at 38400 baud, eight data
 * bits, one stop bit and no parity. It chains the port to the packet assembler and the frame sync,
 * and adds a link that reports the first bytes received. The owner calls open() and close(), and
 * prepare() puts back the speed and parity before each open.
 */
#include "monitor/port_line.h"

#include <utility>

#include "link/port_entry.h"

namespace hxt {

PortLine::PortLine(std::function<void(const std::string& packet)> on_packet)
    : sync_(ComPort1_, ComDataPacket1_), ports_(ComPort1_) {
  ComPort1_.SetBaudRate(br38400);
  ComPort1_.SetDataBits(dbEight);
  ComPort1_.SetStopBits(sbOneStopBit);
  ComPort1_.Parity().SetBits(prNone);
  ComPort1_.SetEvents(all_com_events);
  ComPort1_.Buffer().SetInputSize(2 * packet_size);
  TComFlowControl& flow = ComPort1_.FlowControl();
  flow.SetOutCTSFlow(false);
  flow.SetOutDSRFlow(false);
  flow.SetControlDTR(dtrEnable);
  flow.SetControlRTS(rtsEnable);
  flow.SetXonXoffOut(false);
  flow.SetXonXoffIn(false);

  ComDataPacket1_.SetSize(sync_packet_size);
  ComDataPacket1_.SetMaxBufferSize(sync_packet_size + 4);
  ComDataPacket1_.SetComPort(&ComPort1_);
  // After the assembler's link, so that the framing check sees each chunk once the assembler
  // has taken it.
  sync_.watch_chunks();
  // Each packet the assembler cuts goes straight to the handler given at construction; the
  // assembler object passed along is ignored.
  ComDataPacket1_.SetOnPacket(
      [on_packet = std::move(on_packet)](TComDataPacket&, const std::string& packet) {
        on_packet(packet);
      });

  connect(&device_, &DeviceWatch::device_gone, this, &PortLine::device_gone);
  // This runs on every receive, but note_bytes() lets only the first one after forget_bytes() emit
  // first_bytes().
  arrival_watch_.OnRxBuf = [this](const char*, int) {
    if (note_bytes()) emit first_bytes();
  };
  ComPort1_.RegisterLink(&arrival_watch_);
}

PortLine::~PortLine() {
  // arrival_watch_ is declared last, so it is destroyed before the port; unregistering it first
  // keeps the port from holding a link to a destroyed object.
  ComPort1_.UnRegisterLink(&arrival_watch_);
}

void PortLine::prepare() {
  ComPort1_.SetBaudRate(br38400);
  ComPort1_.Parity().SetBits(prNone);
}

void PortLine::open(bool watch_device) {
  ComPort1_.Open();
  // Synchronisation starts only once the port is open, so if Open() throws, neither it nor the
  // device watch starts.
  sync_.Sync_Step();
  if (watch_device) device_.watch(port_device_path(ComPort1_.Port().toStdString()));
}

void PortLine::close() {
  if (!ComPort1_.Connected()) return;
  try {
    ComPort1_.Close();
  } catch (...) {
    // Going offline cannot be refused; a device that fails to close is given up.
  }
}

bool PortLine::note_bytes() {
  if (bytes_seen_) return false;
  bytes_seen_ = true;
  return true;
}

}  // namespace hxt
