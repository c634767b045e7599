#pragma once

#include <memory>
#include <string>

#include "relay_sim/output.h"

namespace hxt::relay_sim {

// A serial device set to the relay's line: raw 38400 baud, 8 data bits, no parity, 1 stop bit,
// no flow control.
class SerialOutput : public Output {
 public:
  // Throws std::system_error when the device cannot be opened or is not a terminal.
  static std::unique_ptr<SerialOutput> open(const std::string& path);
  ~SerialOutput() override;
  SerialOutput(const SerialOutput&) = delete;
  SerialOutput& operator=(const SerialOutput&) = delete;

  int fd() const override { return fd_; }
  const std::string& path() const override { return path_; }
  int queued_bytes() const override;

 private:
  SerialOutput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
};

}  // namespace hxt::relay_sim
