/*
 * Turns the watcher's events into calls on the port's handlers and its clients' links, on the
 * thread the hand-over runs on. dispatch takes a set of events and runs them in dispatch_order,
 * stopping as soon as a handler has closed or reopened the port; dispatch_event handles one event.
 * Received bytes are either read and passed to OnRxBuf handlers or only counted for OnRxChar. Line
 * errors come from comparing the device's error counters with the baseline in error_counts_.
 */
#include <algorithm>
#include <memory>

#include "link/com_error.h"
#include "link/com_port.h"

namespace hxt {

void TCustomComPort::dispatch(TComEvents events, uint64_t session) {
  // The fixed dispatch_order decides the running order, whatever order the events arrived in.
  for (TComEvent event : dispatch_order) {
    if (!events.contains(event)) continue;
    // A handler may have closed the port, or closed and opened it again.
    if (!alive(session)) return;
    dispatch_event(event);
  }
}

void TCustomComPort::dispatch_event(TComEvent event) {
  switch (event) {
    case evError:
      // The errors are taken even without an OnError handler, so the baseline moves on and old
      // errors are not reported later.
      if (TComErrors errors = take_line_errors(); !errors.empty() && OnError) {
        OnError(*this, errors);
      }
      break;
    case evRxChar:
      receive();
      break;
    case evTxEmpty:
      // Two walks, so every link hears OnTx(false) before any link hears OnTxEmpty.
      for_each_link([](TComLink& link) {
        if (link.OnTx) link.OnTx(false);
      });
      for_each_link([](TComLink& link) {
        if (link.OnTxEmpty) link.OnTxEmpty();
      });
      if (OnTxEmpty) OnTxEmpty(*this);
      break;
    case evBreak:
      if (OnBreak) OnBreak(*this);
      break;
    case evRing:
      for_each_link([](TComLink& link) {
        if (link.OnRing) link.OnRing();
      });
      if (OnRing) OnRing(*this);
      break;
    case evCTS:
      report_modem_line(ModemLine::cts, modem_status().cts);
      break;
    case evDSR:
      report_modem_line(ModemLine::dsr, modem_status().dsr);
      break;
    case evRxFlag:
      for_each_link([](TComLink& link) {
        if (link.OnRxFlag) link.OnRxFlag();
      });
      if (OnRxFlag) OnRxFlag(*this);
      break;
    case evRLSD:
      report_modem_line(ModemLine::rlsd, modem_status().rlsd);
      break;
    case evRx80Full:
      if (OnRx80Full) OnRx80Full(*this);
      break;
  }
}

void TCustomComPort::receive() {
  // QueuedInputCount also refreshes the error baseline. At zero or less, nothing is read and no
  // handler runs.
  int count = QueuedInputCount();
  if (count <= 0) return;
  for_each_link([](TComLink& link) {
    if (link.OnRx) link.OnRx(true);
  });
  const bool link_reads =
      links_.any_of([](const TComLink& link) { return static_cast<bool>(link.OnRxBuf); });
  // Bytes are read when a link wants them or when arrival counts are off. Otherwise they stay
  // queued: with 12 bytes waiting, OnRxChar gets 12 and nothing is read.
  if (link_reads || !config_.notify_arrival_count) {
    // Sized by the queue length, so one read takes what was waiting; later bytes wait for the next
    // evRxChar.
    const std::unique_ptr<char[]> buffer(new char[count]);
    const int got = read_chunk(buffer.get(), count);
    if (got > 0) {
      // The port's own handler sees the data before any link.
      if (OnRxBuf) OnRxBuf(*this, buffer.get(), got);
      for_each_link([&](TComLink& link) {
        if (link.OnRxBuf) link.OnRxBuf(buffer.get(), got);
      });
    }
    return;
  }
  if (OnRxChar) OnRxChar(*this, count);
}

int TCustomComPort::read_chunk(char* buffer, int count) {
  int got = 0;
  if (int error = gaps_->read(buffer, count, got); error != 0) {
    throw EComPort(3, error);
  }
  if (thread_) thread_->rearm();
  // Whether the queue is empty now matters only to a link that follows the receiving state.
  const bool followed =
      links_.any_of([](const TComLink& link) { return static_cast<bool>(link.OnRx); });
  int left = 0;
  // If the queue query fails, OnRx(false) is simply not sent.
  if (followed && queued_input(device_.fd(), left) == 0 && left == 0) {
    for_each_link([](TComLink& link) {
      if (link.OnRx) link.OnRx(false);
    });
  }
  return got;
}

TComErrors TCustomComPort::take_line_errors() {
  LineCounters now;
  if (int error = line_counters(device_.fd(), now); error != 0) {
    // These two errno values give an empty error set instead of code 10, leaving the baseline
    // unchanged.
    if (error == ENOTTY || error == EINVAL) return {};
    throw EComPort(10, error);
  }
  // The errors are the growth of the counters since the baseline, with the parity Check flag
  // passed along.
  const TComErrors errors = line_errors(error_counts_, now, config_.line.parity.Check());
  error_counts_ = now;
  return errors;
}

ModemLines TCustomComPort::modem_status() {
  ModemLines lines;
  if (int error = modem_lines(device_.fd(), lines); error != 0) throw EComPort(11, error);
  return lines;
}

void TCustomComPort::report_modem_line(ModemLine line, bool on) {
  using LinkHandler = std::function<void(bool)> TComLink::*;
  using PortHandler = std::function<void(TCustomComPort&, bool)> TCustomComPort::*;
  // Indexed by ModemLine (cts, dsr, rlsd as 0, 1, 2), so the enum and both arrays must be
  // reordered together.
  static constexpr LinkHandler link_handlers[] = {&TComLink::OnCTSChange, &TComLink::OnDSRChange,
                                                  &TComLink::OnRLSDChange};
  static constexpr PortHandler port_handlers[] = {
      &TCustomComPort::OnCTSChange, &TCustomComPort::OnDSRChange, &TCustomComPort::OnRLSDChange};
  const LinkHandler link_handler = link_handlers[static_cast<int>(line)];
  const PortHandler port_handler = port_handlers[static_cast<int>(line)];
  for_each_link([&](TComLink& link) {
    if (link.*link_handler) (link.*link_handler)(on);
  });
  // The port's handler runs after all links, as in the other notifications.
  if (this->*port_handler) (this->*port_handler)(*this, on);
}

}  // namespace hxt
