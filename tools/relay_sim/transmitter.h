#pragma once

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
  Transmitter(Output& output, bool pace) : output_(output), pace_(pace) {}

  // Writes `bytes` now; when the line has no room part-way, waits for room until `give_up_ns`.
  // Throws std::system_error when the line fails or hangs up.
  SendResult send(std::string_view bytes, int64_t give_up_ns);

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

  Output& output_;
  bool pace_;
  int64_t bytes_written_ = 0;
};

}  // namespace hxt::relay_sim
