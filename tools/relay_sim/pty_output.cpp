/*
 * Sets up a new pseudo-terminal the same way Output::open_pty does: a raw slave, a non-blocking
 * master, close-on-exec on both, and the slave's name as the path. The slave stays open for the
 * object's lifetime, and queued_bytes asks it with FIONREAD how many bytes readers have not yet
 * taken.
 */
#include "relay_sim/pty_output.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace hxt::relay_sim {

namespace {

// Reads errno before the close calls can overwrite it; a negative descriptor is one not yet opened
// and is skipped.
[[noreturn]] void fail(const char* what, int master, int slave) {
  const int error = errno;
  if (master >= 0) close(master);
  if (slave >= 0) close(slave);
  throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

std::unique_ptr<PtyOutput> PtyOutput::open() {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    fail("cannot open a pseudo-terminal", -1, -1);
  }
  termios settings{};
  if (tcgetattr(slave, &settings) != 0)
    fail("cannot read the pseudo-terminal's settings", master, slave);
  cfmakeraw(&settings);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(slave, TCSANOW, &settings) != 0) {
    fail("cannot set the pseudo-terminal raw", master, slave);
  }
  if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0 ||
      fcntl(master, F_SETFD, FD_CLOEXEC) != 0 || fcntl(slave, F_SETFD, FD_CLOEXEC) != 0) {
    fail("cannot set up the pseudo-terminal", master, slave);
  }
  char name[256];
  // ttyname_r reports failure through its return value, which is put into errno for fail.
  if (int error = ttyname_r(slave, name, sizeof name); error != 0) {
    errno = error;
    fail("cannot name the pseudo-terminal", master, slave);
  }
  return std::unique_ptr<PtyOutput>(new PtyOutput(master, slave, name));
}

PtyOutput::PtyOutput(int master, int slave, std::string path)
    : master_(master), slave_(slave), path_(std::move(path)) {}

PtyOutput::~PtyOutput() {
  close(slave_);
  close(master_);
}

int PtyOutput::queued_bytes() const {
  int queued = 0;
  // A failed ioctl gives -1, which linger treats as an unknown queue and stops waiting.
  if (ioctl(slave_, FIONREAD, &queued) != 0) return -1;
  return queued;
}

}  // namespace hxt::relay_sim
