#pragma once

#include <string>

namespace hxt::relay_sim {

// Where the packets go: a pseudo-terminal of the simulator's own or a serial device.
class Output {
 public:
  virtual ~Output() = default;

  // Non-blocking descriptor for writing; anything read from it is discarded.
  virtual int fd() const = 0;
  // The path a reader opens (a pty's slave) or the device written to.
  virtual const std::string& path() const = 0;
  // Bytes written but not yet taken by the reader or sent by the hardware; -1 when unknown.
  virtual int queued_bytes() const = 0;
};

}  // namespace hxt::relay_sim
