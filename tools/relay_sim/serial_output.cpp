/*
 * Opens a serial device and sets it to raw 38400 baud 8N1 without flow control. One descriptor
 * serves both for writing and for asking TIOCOUTQ how many bytes the hardware has yet to send.
 */
#include "relay_sim/serial_output.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace hxt::relay_sim {

std::unique_ptr<SerialOutput> SerialOutput::open(const std::string& path) {
  // O_NONBLOCK makes a write fail with EAGAIN instead of waiting; O_NOCTTY keeps the device from
  // becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  // The lambda reads errno before close can change it and appends the path to the message; it is
  // only called once the descriptor is open.
  auto fail = [&](const char* what) {
    const int error = errno;
    close(fd);
    throw std::system_error(error, std::generic_category(), what + path);
  };
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) fail("not a serial device: ");
  cfmakeraw(&settings);
  // CLOCAL ignores the modem control lines, and clearing HUPCL keeps close from dropping them.
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (cfsetispeed(&settings, B38400) != 0 || cfsetospeed(&settings, B38400) != 0 ||
      tcsetattr(fd, TCSANOW, &settings) != 0) {
    fail("cannot set 38400 8N1 on ");
  }
  return std::unique_ptr<SerialOutput>(new SerialOutput(fd, path));
}

SerialOutput::~SerialOutput() {
  close(fd_);
}

int SerialOutput::queued_bytes() const {
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return -1;
  return queued;
}

}  // namespace hxt::relay_sim
