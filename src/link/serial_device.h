#pragma once

#include <string>

#include "link/device_control.h"
#include "link/line_state.h"

namespace hxt {

// The descriptor of one serial device held open exclusively: locked against every other
// opener, and kept from non-root openers. Calls answer 0 or the errno of the failure.
class SerialDevice {
 public:
  SerialDevice() = default;
  ~SerialDevice() { close(); }
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Opens path for reading and writing without making it the controlling terminal; a device
  // that another descriptor holds locked answers EWOULDBLOCK. Nothing stays open on failure.
  int open(const std::string& path);
  void close();
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Queue sizes and timeouts have no kernel equivalent (reads return what is queued); applying
  // them only confirms that the descriptor is still valid.
  int check() const;
  // Line settings, then the DTR and RTS levels (which a pseudo-terminal does not have).
  int apply(const DeviceSettings& settings) const;

 private:
  int fd_ = -1;
};

int queued_input(int fd, int& count);
int flush_queues(int fd, bool input, bool output);
// A device without modem lines (a pseudo-terminal) reports them all off; `supported` tells.
int modem_lines(int fd, ModemLines& lines, bool* supported = nullptr);
// Answers ENOTTY or EINVAL where the driver keeps no counts.
int line_counters(int fd, LineCounters& counters);
// Reads up to size queued bytes without waiting; got is how many. End of file, which a
// non-blocking terminal gives only after a hang-up, answers EIO.
int read_queued(int fd, char* buffer, int size, int& got);

}  // namespace hxt
