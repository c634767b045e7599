/*
 * Opens the line the packets go to and wraps its descriptors in an Output. open_pty and
 * open_serial each set a terminal raw and hand the constructor three things: a descriptor to write
 * to, a descriptor to ask about queued bytes, and the ioctl request that asks. That lets
 * queued_bytes work the same way for both. Any failing step goes through fail, which closes the
 * descriptors opened so far before it throws.
 */
#include "relay_sim/output.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace hxt::relay_sim {

namespace {

// Closes what is open so far and throws the errno of the step that failed.
[[noreturn]] void fail(const std::string& what, int first, int second = -1) {
  // errno is saved first because the close calls below may change it.
  const int error = errno;
  if (first >= 0) close(first);
  if (second >= 0) close(second);
  throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

Output::Output(int fd, int queue_fd, unsigned long queue_request, std::string path)
    : fd_(fd), queue_fd_(queue_fd), queue_request_(queue_request), path_(std::move(path)) {}

Output::~Output() {
  // For a serial device both fields hold the same descriptor, so it is closed only once; for a pty
  // the kept slave is closed as well as the master.
  if (queue_fd_ != fd_) close(queue_fd_);
  close(fd_);
}

int Output::queued_bytes() const {
  int queued = 0;
  if (ioctl(queue_fd_, queue_request_, &queued) != 0) return -1;
  return queued;
}

std::unique_ptr<Output> Output::open_pty() {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    fail("cannot open a pseudo-terminal", -1);
  }
  termios settings{};
  if (tcgetattr(slave, &settings) != 0) {
    fail("cannot read the pseudo-terminal's settings", master, slave);
  }
  cfmakeraw(&settings);
  // With VMIN 1 and VTIME 0, a read of the slave returns as soon as one byte is there.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(slave, TCSANOW, &settings) != 0) {
    fail("cannot set the pseudo-terminal raw", master, slave);
  }
  // The master is made non-blocking so that a full pty buffer makes write fail with EAGAIN instead
  // of stalling. Close-on-exec keeps both descriptors out of child processes.
  if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0 ||
      fcntl(master, F_SETFD, FD_CLOEXEC) != 0 || fcntl(slave, F_SETFD, FD_CLOEXEC) != 0) {
    fail("cannot set up the pseudo-terminal", master, slave);
  }
  char name[256];
  if (int error = ttyname_r(slave, name, sizeof name); error != 0) {
    // ttyname_r returns its error instead of setting errno, so the error is copied into errno for
    // fail to report.
    errno = error;
    fail("cannot name the pseudo-terminal", master, slave);
  }
  // Readers open the slave's name. FIONREAD on the kept slave counts the bytes they have not yet
  // read.
  return std::unique_ptr<Output>(new Output(master, slave, FIONREAD, name));
}

std::unique_ptr<Output> Output::open_serial(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail("cannot open " + path, -1);
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) fail("not a serial device: " + path, fd);
  cfmakeraw(&settings);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (cfsetispeed(&settings, B38400) != 0 || cfsetospeed(&settings, B38400) != 0 ||
      tcsetattr(fd, TCSANOW, &settings) != 0) {
    fail("cannot set 38400 8N1 on " + path, fd);
  }
  return std::unique_ptr<Output>(new Output(fd, fd, TIOCOUTQ, path));
}

}  // namespace hxt::relay_sim
