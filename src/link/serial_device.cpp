/*
 * Wraps the POSIX terminal calls for a serial device. SerialDevice opens and locks one descriptor,
 * applies line settings and the DTR and RTS levels, and drops exclusive mode on close. The free
 * functions take a raw descriptor for queued counts, flushing, modem lines, error counters and
 * non-blocking reads. Every call that reports an outcome answers 0 or an errno value.
 */
#include "link/serial_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace hxt {
namespace {

int set_line(int fd, int line, bool raised) {
  // ENOTTY from a device with no modem-control lines counts as success, so apply still succeeds on
  // a pseudo-terminal.
  if (ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &line) == 0 || errno == ENOTTY) return 0;
  return errno;
}

}  // namespace

int SerialDevice::open(const std::string& path) {
  close();
  // O_NONBLOCK keeps the open from waiting for the carrier line and makes later reads return at
  // once.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  // Another process holding the flock makes this open fail with EWOULDBLOCK; TIOCEXCL answering
  // ENOTTY or EINVAL is ignored. On either failure the descriptor is closed, which also releases a
  // lock taken here.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
  } else if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    return error;
  }
  fd_ = fd;
  return 0;
}

void SerialDevice::close() {
  if (fd_ < 0) return;
  // Exclusive mode belongs to the terminal, not to this descriptor: leave the device as found.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

int SerialDevice::check() const {
  return fcntl(fd_, F_GETFD) == -1 ? errno : 0;
}

int SerialDevice::apply(const DeviceSettings& settings) const {
  termios t;
  if (tcgetattr(fd_, &t) != 0) return errno;
  if (int error = apply_line_settings(settings, t); error != 0) return error;
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return errno;
  const ControlLineLevels levels = control_line_levels(settings.flow_control);
  if (int error = set_line(fd_, TIOCM_DTR, levels.dtr); error != 0) return error;
  return set_line(fd_, TIOCM_RTS, levels.rts);
}

int queued_input(int fd, int& count) {
  count = 0;
  return ioctl(fd, TIOCINQ, &count) == 0 ? 0 : errno;
}

int flush_queues(int fd, bool input, bool output) {
  if (!input && !output) return 0;
  // Both true flushes both queues; the line above returns 0 without a system call when neither is
  // asked.
  const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
  return tcflush(fd, which) == 0 ? 0 : errno;
}

int modem_lines(int fd, ModemLines& lines, bool* supported) {
  lines = {};
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) != 0) {
    if (supported) *supported = false;
    return errno == ENOTTY ? 0 : errno;
  }
  if (supported) *supported = true;
  lines.cts = bits & TIOCM_CTS;
  lines.dsr = bits & TIOCM_DSR;
  lines.ring = bits & TIOCM_RNG;
  lines.rlsd = bits & TIOCM_CAR;
  return 0;
}

int line_counters(int fd, LineCounters& counters) {
  serial_icounter_struct c{};
  if (ioctl(fd, TIOCGICOUNT, &c) != 0) return errno;
  counters = {c.frame, c.parity, c.overrun, c.buf_overrun, c.brk, c.rng};
  return 0;
}

int read_queued(int fd, char* buffer, int size, int& got) {
  got = 0;
  while (got < size) {
    // Loops until the buffer is full or the queue is empty (EAGAIN), retrying on EINTR; with size
    // 64 and 10 bytes queued, got ends at 10 and the call answers 0.
    const ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(size - got));
    if (n > 0) {
      got += static_cast<int>(n);
    } else if (n == 0) {
      return got > 0 ? 0 : EIO;
    } else if (errno == EAGAIN) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace hxt
