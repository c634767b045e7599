#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "relay_sim/output.h"

namespace hxt::relay_sim {

// Monotonic clock in nanoseconds; all deadlines are absolute on it.
int64_t now_ns();

enum class SendResult {
  complete,  // every byte is on its way
  dropped,   // the line took none of it: nobody reads and its buffer is full
  partial,   // the line took only the first bytes before the give-up time or a stop request
};

// Puts bytes on the line without ever blocking: waits happen in ppoll with the stop signals let
// in, so a stop request always gets through, and a line nobody reads costs no CPU.
class Transmitter {
 public:
  // chunk_ns above 0 paces the bytes but holds each back until the next tick of a timer that
  // runs every chunk_ns from the transmitter's creation, as a USB adapter's latency timer does.
  Transmitter(Output& output, bool pace, int64_t chunk_ns = 0)
      : output_(output), pace_(pace || chunk_ns > 0), chunk_ns_(chunk_ns), epoch_ns_(now_ns()) {}

  // Writes `bytes` now; when the line has no room part-way, waits for room until `give_up_ns`.
  // Throws std::system_error when the line fails or hangs up. Delivered in chunks, the bytes
  // went onto the line from `line_start_ns` on (the schedule's time: the adapter holds up only
  // their delivery), and the call returns once the last of them is delivered.
  // How long the bytes take on the line at 38400 baud.
  static int64_t line_time_ns(std::size_t bytes);
  SendResult send(std::string_view bytes, int64_t give_up_ns, int64_t line_start_ns = -1);

  // Sleeps until `deadline_ns`, discarding anything the far end writes. Returns false at once
  // when a stop is requested.
  bool wait_until(int64_t deadline_ns);

  // Waits until the reader has taken everything written, so that closing the line loses
  // nothing; gives up after `patience_ns` without progress, or on a stop request.
  void linger(int64_t patience_ns);

  int64_t bytes_written() const { return bytes_written_; }

 private:
  // One ppoll on the line; returns true when it is writable.
  bool poll_line(int64_t deadline_ns, bool want_write);
  // The latency timer's first tick after a byte came off the line at line_ns.
  int64_t next_tick(int64_t line_ns) const;

  Output& output_;
  bool pace_;
  int64_t chunk_ns_;
  int64_t epoch_ns_;
  int64_t bytes_written_ = 0;
};

}  // namespace hxt::relay_sim
