#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "link/com_link.h"
#include "link/com_link_list.h"
#include "link/com_settings.h"
#include "link/com_thread.h"
#include "link/com_types.h"
#include "link/device_control.h"
#include "link/line_gaps.h"
#include "link/line_state.h"
#include "link/serial_device.h"

namespace hxt {

// What the port is told before and while it is open: the device, the line, the watcher's
// choices. A record; the port re-applies the parts that matter to an open device.
struct ComPortConfig {
  QString port = "COM1";
  DeviceSettings line;  // its input_size is taken from buffer when applied
  TComTimeouts timeouts;
  TComBuffer buffer;
  TComEvents events = all_com_events;
  TSyncMethod sync_method = smThreadSync;
  bool notify_arrival_count = true;

  // The line settings as they go to the device.
  DeviceSettings device_settings() const {
    DeviceSettings s = line;
    s.input_size = buffer.InputSize();
    return s;
  }
};

// The serial port component: holds one device while open, its settings, its watcher and the
// links of its clients, and runs the line events through handlers and links. Everything is
// called on the thread that opens it (the user-interface thread); the watcher hands events
// over to that thread's Qt event loop unless SyncMethod is smNone.
class TCustomComPort : public TComLinkHost {
 public:
  TCustomComPort();
  ~TCustomComPort() override;
  TCustomComPort(const TCustomComPort&) = delete;
  TCustomComPort& operator=(const TCustomComPort&) = delete;

  void Open();
  void Close();
  bool Connected() const { return connected_; }
  void SetConnected(bool value);

  // A device name under /dev, or an absolute path. Changing it while open reopens the port.
  const QString& Port() const { return config_.port; }
  void SetPort(const QString& value);

  TBaudRate BaudRate() const { return config_.line.baud_rate; }
  void SetBaudRate(TBaudRate value);
  int32_t CustomBaudRate() const { return config_.line.custom_baud_rate; }
  void SetCustomBaudRate(int32_t value);
  TDataBits DataBits() const { return config_.line.data_bits; }
  void SetDataBits(TDataBits value);
  TStopBits StopBits() const { return config_.line.stop_bits; }
  void SetStopBits(TStopBits value);
  bool DiscardNull() const { return config_.line.discard_null; }
  void SetDiscardNull(bool value);
  uint8_t EventChar() const { return config_.line.event_char; }
  void SetEventChar(uint8_t value);

  // Changing a field of these re-applies it to an open device; assigning a whole object
  // copies every field and re-applies once.
  TComParity& Parity() { return config_.line.parity; }
  const TComParity& Parity() const { return config_.line.parity; }
  void SetParity(const TComParity& value) { config_.line.parity = value; }
  TComFlowControl& FlowControl() { return config_.line.flow_control; }
  const TComFlowControl& FlowControl() const { return config_.line.flow_control; }
  void SetFlowControl(const TComFlowControl& value) { config_.line.flow_control = value; }
  TComTimeouts& Timeouts() { return config_.timeouts; }
  const TComTimeouts& Timeouts() const { return config_.timeouts; }
  void SetTimeouts(const TComTimeouts& value) { config_.timeouts = value; }
  TComBuffer& Buffer() { return config_.buffer; }
  const TComBuffer& Buffer() const { return config_.buffer; }
  void SetBuffer(const TComBuffer& value) { config_.buffer = value; }

  // Taken into use at the next Open.
  TComEvents Events() const { return config_.events; }
  void SetEvents(TComEvents value) { config_.events = value; }
  TSyncMethod SyncMethod() const { return config_.sync_method; }
  void SetSyncMethod(TSyncMethod value);  // raises code 14 while open
  bool NotifyArrivalCount() const { return config_.notify_arrival_count; }
  void SetNotifyArrivalCount(bool value) { config_.notify_arrival_count = value; }

  // Bytes waiting in the device's input queue; also clears its pending line errors.
  int QueuedInputCount();
  void PurgeBuffers(bool input, bool output);

  // Where the received stream stands, for a client that frames it by the line's pauses:
  // offsets count the bytes received since the port opened. bytes_taken() is how many of them
  // have been read or purged; line_quiet_at() tells whether the watcher saw the line pause
  // right after the given number of bytes (the last LineGaps::capacity pauses are kept), and
  // last_line_pause() where the latest pause at or before an offset was.
  uint64_t bytes_taken() const { return gaps_->taken(); }
  bool line_quiet_at(uint64_t offset) const { return gaps_->quiet_at(offset); }
  std::optional<uint64_t> last_line_pause(uint64_t up_to) const {
    return gaps_->last_pause_up_to(up_to);
  }

  void RegisterLink(TComLink* link) override;
  void UnRegisterLink(TComLink* link) override;

  // The settings as they go to the device.
  DeviceSettings device_settings() const;

  std::function<void(TCustomComPort& sender)> OnBeforeOpen;
  std::function<void(TCustomComPort& sender)> OnAfterOpen;
  std::function<void(TCustomComPort& sender)> OnBeforeClose;
  std::function<void(TCustomComPort& sender)> OnAfterClose;
  std::function<void(TCustomComPort& sender, int count)> OnRxChar;
  std::function<void(TCustomComPort& sender, const char* buffer, int count)> OnRxBuf;
  std::function<void(TCustomComPort& sender)> OnTxEmpty;
  std::function<void(TCustomComPort& sender)> OnBreak;
  std::function<void(TCustomComPort& sender)> OnRing;
  std::function<void(TCustomComPort& sender)> OnRxFlag;
  std::function<void(TCustomComPort& sender)> OnRx80Full;
  std::function<void(TCustomComPort& sender, bool on)> OnCTSChange;
  std::function<void(TCustomComPort& sender, bool on)> OnDSRChange;
  std::function<void(TCustomComPort& sender, bool on)> OnRLSDChange;
  std::function<void(TCustomComPort& sender, TComErrors errors)> OnError;

 private:
  std::string device_path() const;
  void apply_buffer();
  void apply_device_control();
  void apply_timeouts();
  template <class T>
  void update_line_setting(T& field, T value);
  void create_watcher();
  std::exception_ptr stop_watcher();

  // Event dispatch, on the hand-over's thread (com_port_events.cpp).
  bool alive(uint64_t session) const { return connected_ && session_ == session; }
  void dispatch(TComEvents events, uint64_t session);
  void dispatch_event(TComEvent event);
  void receive();
  int read_chunk(char* buffer, int count);
  TComErrors take_line_errors();
  ModemLines modem_status();
  enum class ModemLine { cts, dsr, rlsd };
  // To every link, then to the port's own handler.
  void report_modem_line(ModemLine line, bool on);

  template <class F>
  void for_each_link(F&& f) {
    links_.for_each(std::forward<F>(f));
  }

  ComPortConfig config_;

  SerialDevice device_;
  // The open device's stream, shared with the watcher; detached before the device closes.
  std::shared_ptr<LineGaps> gaps_ = std::make_shared<LineGaps>(-1);
  std::unique_ptr<TComThread> thread_;  // destroyed before the device
  std::atomic<bool> connected_{false};
  std::atomic<uint64_t> session_{0};
  bool closing_ = false;
  LineCounters error_counts_;

  ComLinkList links_;
};

// The port component the program holds; all behaviour lives in TCustomComPort.
class TComPort final : public TCustomComPort {};

}  // namespace hxt
