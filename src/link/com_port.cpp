/*
 * Opens, configures and closes one serial device and keeps its clients informed. The constructor
 * hooks the parity, flow-control, timeout and buffer objects so that a changed field is re-applied
 * to an open device. The scalar setters do the same. Open creates the device, a fresh LineGaps
 * stream and, when events are wanted, a TComThread watcher, and it bumps session_ so that
 * callbacks from an earlier opening see they are stale. Close runs the notifications, then stops
 * the watcher, detaches the stream and closes the device, in that order.
 */
#include "link/com_port.h"

#include <QFile>

#include <algorithm>
#include <system_error>

#include "link/com_error.h"
#include "link/port_entry.h"

namespace hxt {

// The hooks do nothing while closed, because each apply function returns early unless connected_.
TCustomComPort::TCustomComPort() {
  config_.line.parity.set_on_change([this] { apply_device_control(); });
  config_.line.flow_control.set_on_change([this] { apply_device_control(); });
  config_.timeouts.set_on_change([this] { apply_timeouts(); });
  config_.buffer.set_on_change([this] { apply_buffer(); });
}

TCustomComPort::~TCustomComPort() {
  try {
    Close();
  } catch (...) {
    // Closing on destruction has nobody to tell.
  }
  // Repeats the teardown in Close's order (watcher, stream, device) for when Close threw from a
  // handler and left the port open.
  thread_.reset();
  gaps_->detach();
  device_.close();
  try {
    // Only links still registered are told, so they can drop their pointer to the port.
    for_each_link([](TComLink& link) {
      if (link.OnHostDestroyed) link.OnHostDestroyed();
    });
  } catch (...) {
    // As above.
  }
}

void TCustomComPort::SetConnected(bool value) {
  if (value == connected_) return;
  if (value) {
    Open();
  } else {
    Close();
  }
}

void TCustomComPort::SetPort(const QString& value) {
  if (value == config_.port) return;
  // If the new device fails to open, the port stays closed with the new name stored.
  const bool reopen = connected_;
  if (reopen) Close();
  config_.port = value;
  if (reopen) Open();
}

template <class T>
void TCustomComPort::update_line_setting(T& field, T value) {
  // An unchanged value returns early, so it neither touches the device nor throws.
  if (field == value) return;
  field = value;
  apply_device_control();
}

void TCustomComPort::SetBaudRate(TBaudRate value) {
  update_line_setting(config_.line.baud_rate, value);
}
void TCustomComPort::SetCustomBaudRate(int32_t value) {
  update_line_setting(config_.line.custom_baud_rate, value);
}
void TCustomComPort::SetDataBits(TDataBits value) {
  update_line_setting(config_.line.data_bits, value);
}
void TCustomComPort::SetStopBits(TStopBits value) {
  update_line_setting(config_.line.stop_bits, value);
}
void TCustomComPort::SetDiscardNull(bool value) {
  update_line_setting(config_.line.discard_null, value);
}
void TCustomComPort::SetEventChar(uint8_t value) {
  update_line_setting(config_.line.event_char, value);
}

void TCustomComPort::SetSyncMethod(TSyncMethod value) {
  // Code 14: the watcher is given the hand-over method only when it is created.
  if (connected_) throw EComPort(14, -1);
  config_.sync_method = value;
}

DeviceSettings TCustomComPort::device_settings() const {
  return config_.device_settings();
}

std::string TCustomComPort::device_path() const {
  return port_device_path(QFile::encodeName(config_.port).toStdString());
}

void TCustomComPort::apply_buffer() {
  if (!connected_) return;
  // The input size reaches the device through device_settings in apply_device_control. Here the
  // device is only checked, with failure reported as code 9.
  if (int error = device_.check(); error != 0) throw EComPort(9, error);
}

void TCustomComPort::apply_device_control() {
  if (!connected_) return;
  const DeviceSettings settings = device_settings();
  if (int error = device_.apply(settings); error != 0) throw EComPort(7, error);
  // A running watcher measures pauses by the line timing, so it gets the new timing as soon as the
  // line changes.
  if (thread_) thread_->set_line_timing(receive_quiet_time(settings), character_time(settings));
}

void TCustomComPort::apply_timeouts() {
  if (!connected_) return;
  if (int error = device_.check(); error != 0) throw EComPort(8, error);
}

void TCustomComPort::Open() {
  if (connected_) return;
  if (OnBeforeOpen) OnBeforeOpen(*this);
  // OnBeforeOpen may still change settings such as Port; device_path is read after it returns.
  if (int error = device_.open(device_path()); error != 0) throw EComPort(1, error);
  gaps_ = std::make_shared<LineGaps>(device_.fd());
  connected_ = true;
  // Changes on every opening, so callbacks holding an older value fail alive().
  ++session_;
  try {
    apply_buffer();
    apply_device_control();
    apply_timeouts();
    // The current error counters become the baseline, so errors from before this opening are not
    // reported.
    error_counts_ = {};
    line_counters(device_.fd(), error_counts_);
    if (!config_.events.empty()) create_watcher();
  } catch (...) {
    gaps_->detach();
    device_.close();
    connected_ = false;
    throw;
  }
  // The watcher starts watching once the opening notifications are done, so that with smNone
  // its handlers never run alongside them; what arrives meanwhile stays queued. A handler
  // that closed the port has stopped this watcher already.
  const uint64_t session = session_;
  try {
    for_each_link([](TComLink& link) {
      if (link.OnConn) link.OnConn(true);
    });
    if (OnAfterOpen) OnAfterOpen(*this);
    report_modem_line(ModemLine::cts, modem_status().cts);
    report_modem_line(ModemLine::dsr, modem_status().dsr);
    report_modem_line(ModemLine::rlsd, modem_status().rlsd);
  } catch (...) {
    // Even when a handler throws, a watcher still belonging to this opening is started, unless
    // that handler closed or reopened the port.
    if (thread_ && alive(session)) thread_->start();
    throw;
  }
  if (thread_ && alive(session)) thread_->start();
}

void TCustomComPort::create_watcher() {
  const uint64_t session = session_;
  TComThread::Options options;
  options.fd = device_.fd();
  options.events = config_.events;
  options.sync_method = config_.sync_method;
  // Rx80 fires at 80% of the input size. For example, 1024 * 8 / 10 = 819 bytes; multiplying first
  // keeps a size of 4 at 3 rather than 0.
  options.rx80_threshold = config_.buffer.InputSize() * 8 / 10;
  options.rx_quiet = receive_quiet_time(device_settings());
  options.rx_char = character_time(device_settings());
  options.gaps = gaps_;
  // Both callbacks carry this opening's session, so an event queued before a close or reopen is
  // dropped.
  options.dispatch = [this, session](TComEvents events) { dispatch(events, session); };
  options.dispatch_one = [this, session](TComEvent event) {
    if (alive(session)) dispatch_event(event);
  };
  try {
    thread_ = std::make_unique<TComThread>(std::move(options));
  } catch (const std::system_error& e) {
    throw EComPort(1, e.code().value());
  }
}

void TCustomComPort::Close() {
  // A Close called from a closing handler returns at once.
  if (!connected_ || closing_) return;
  closing_ = true;
  // Without a hand-over the watcher runs handlers itself: it must be stopped before the
  // closing notifications run here.
  if (config_.sync_method == smNone) stop_watcher();
  try {
    for_each_link([](TComLink& link) {
      if (link.OnCTSChange) link.OnCTSChange(false);
      if (link.OnDSRChange) link.OnDSRChange(false);
      if (link.OnRLSDChange) link.OnRLSDChange(false);
    });
    if (OnCTSChange) OnCTSChange(*this, false);
    if (OnDSRChange) OnDSRChange(*this, false);
    if (OnRLSDChange) OnRLSDChange(*this, false);
    if (OnBeforeClose) OnBeforeClose(*this);
  } catch (...) {
    // A throwing handler leaves the port open, so Close can be called again.
    closing_ = false;
    throw;
  }
  // There are no asynchronous reads or writes here that would need aborting first.
  const std::exception_ptr posted_error = stop_watcher();
  // A watcher let go from inside a hand-over may still be looking at the line.
  gaps_->detach();
  device_.close();
  // Cleared only after the device is closed, so apply calls from OnConn(false) handlers see a
  // closed port and return.
  connected_ = false;
  closing_ = false;
  for_each_link([](TComLink& link) {
    if (link.OnConn) link.OnConn(false);
  });
  if (OnAfterClose) OnAfterClose(*this);
  // An error the watcher reported while stopping surfaces only after the port is fully closed and
  // every close notification has run.
  if (posted_error) std::rethrow_exception(posted_error);
}

std::exception_ptr TCustomComPort::stop_watcher() {
  // No watcher exists when Events was empty at Open.
  if (!thread_) return nullptr;
  std::exception_ptr error = thread_->stop();
  thread_.reset();
  return error;
}

int TCustomComPort::QueuedInputCount() {
  int count = 0;
  if (int error = queued_input(device_.fd(), count); error != 0) throw EComPort(10, error);
  // Refreshing error_counts_ makes the current counters the baseline for the next evError.
  line_counters(device_.fd(), error_counts_);
  return count;
}

void TCustomComPort::PurgeBuffers(bool input, bool output) {
  if (int error = gaps_->purge(input, output); error != 0) throw EComPort(5, error);
  // The watcher is rearmed after input is purged, as it is after each read in read_chunk.
  if (input && thread_) thread_->rearm();
}

void TCustomComPort::RegisterLink(TComLink* link) {
  // Code 18 for a null or already registered link, so each link is called at most once per walk.
  if (!link || links_.contains(link)) throw EComPort(18, -1);
  links_.add(link);
}

void TCustomComPort::UnRegisterLink(TComLink* link) {
  if (!links_.remove(link)) throw EComPort(18, -1);
}

}  // namespace hxt
