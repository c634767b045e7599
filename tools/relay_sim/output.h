#pragma once

#include <memory>
#include <string>

namespace hxt::relay_sim {

// Where the packets go: a pseudo-terminal of the simulator's own or a serial device. Owns its
// descriptors and closes them.
class Output {
 public:
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // A new pseudo-terminal. The simulator keeps its slave open in raw mode, so the raw settings
  // survive readers coming and going, nothing hangs up while no reader is there, and the input
  // queue the readers share can be measured. Throws std::system_error when none can be had.
  static std::unique_ptr<Output> open_pty();
  // A serial device set to the relay's line: raw 38400 baud, 8 data bits, no parity, 1 stop
  // bit, no flow control. Throws std::system_error when the device cannot be opened or is not
  // a terminal.
  static std::unique_ptr<Output> open_serial(const std::string& path);

  // Non-blocking descriptor for writing; anything read from it is discarded.
  int fd() const { return fd_; }
  // The path a reader opens (a pty's slave) or the device written to.
  const std::string& path() const { return path_; }
  // Bytes written but not yet taken by the reader or sent by the hardware; -1 when unknown.
  int queued_bytes() const;

 private:
  // queue_request is asked of queue_fd: FIONREAD of a pty's slave (what the reader has not
  // taken), TIOCOUTQ of a device (what the hardware has not sent).
  Output(int fd, int queue_fd, unsigned long queue_request, std::string path);

  int fd_;
  int queue_fd_;  // fd_ itself, or a pty's slave kept open
  unsigned long queue_request_;
  std::string path_;
};

}  // namespace hxt::relay_sim
