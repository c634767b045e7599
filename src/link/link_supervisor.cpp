/*
 * Builds the link's serial port, its packet assembler and four timers, and wires each timer and
 * callback to the supervisor's handlers. The assembler is given the port before the chunk watcher
 * is registered. The destructor unregisters the watcher again.
 */
#include "link/link_supervisor.h"

namespace hxt {

LinkSupervisor::LinkSupervisor(WorkingSettings& settings, LinkView& view)
    : settings_(settings), view_(view), datalog_([this] { report_datalog_error(); }) {
  ComPort1_.SetBaudRate(br38400);
  ComPort1_.SetDataBits(dbEight);
  ComPort1_.SetStopBits(sbOneStopBit);
  ComPort1_.Parity().SetBits(prNone);
  ComPort1_.SetEvents(all_com_events);
  // The input buffer has room for two packets' worth of bytes.
  ComPort1_.Buffer().SetInputSize(2 * packet_size);
  TComFlowControl& flow = ComPort1_.FlowControl();
  flow.SetOutCTSFlow(false);
  flow.SetOutDSRFlow(false);
  flow.SetControlDTR(dtrEnable);
  flow.SetControlRTS(rtsEnable);
  flow.SetXonXoffOut(false);
  flow.SetXonXoffIn(false);

  // Until synchronisation is done, the assembler collects blocks of sync_packet_size bytes, with
  // four bytes of spare buffer.
  ComDataPacket1_.SetSize(sync_packet_size);
  ComDataPacket1_.SetMaxBufferSize(sync_packet_size + 4);
  ComDataPacket1_.SetComPort(&ComPort1_);
  ComDataPacket1_.SetOnPacket(
      [this](TComDataPacket&, const std::string& packet) { ComDataPacket1Packet(packet); });
  // The chunk's bytes are ignored here because the assembler takes them; only the moment of the
  // hand-over matters.
  chunk_watch_.OnRxBuf = [this](const char*, int) { after_chunk(); };
  ComPort1_.RegisterLink(&chunk_watch_);

  Timer1_.setInterval(sync_interval_ms);
  status_Timer_.setInterval(silence_tick_ms);
  LED_Timer_.setInterval(flash_interval_ms);
  framing_timer_.setInterval(framing_check_ms);
  // Single-shot, so each start gives a single framing look framing_check_ms later.
  framing_timer_.setSingleShot(true);
  QObject::connect(&Timer1_, &QTimer::timeout, &Timer1_, [this] { TimeInterval(); });
  QObject::connect(&status_Timer_, &QTimer::timeout, &status_Timer_,
                   [this] { status_TimerTimer(); });
  QObject::connect(&LED_Timer_, &QTimer::timeout, &LED_Timer_, [this] { Flash_Interval(); });
  QObject::connect(&framing_timer_, &QTimer::timeout, &framing_timer_,
                   [this] { framing_timeout(); });
}

LinkSupervisor::~LinkSupervisor() {
  // Closing the port may still serve a queued hand-over; it must not reach this half-gone
  // supervisor.
  ComPort1_.UnRegisterLink(&chunk_watch_);
}

// An active timer is left alone, because QTimer::start would restart it; repeated calls, such as
// one per packet, therefore never push its next timeout back.
void LinkSupervisor::enable(QTimer& timer) {
  if (!timer.isActive()) timer.start();
}

void LinkSupervisor::Flash_Interval() {
  Flash_Update();
}

}  // namespace hxt
