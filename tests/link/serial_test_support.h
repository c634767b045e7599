#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace hxt::test {

// A real pseudo-terminal: the test plays the far end on the master, the port under test opens
// the slave by its path. The test keeps a raw descriptor of the slave too, to look at what the
// port set and what is queued.
class PtyPair {
 public:
  PtyPair() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    termios t;
    tcgetattr(slave_, &t);
    cfmakeraw(&t);  // no echo, no signals from control bytes before the port sets the line
    tcsetattr(slave_, TCSANOW, &t);
    path_ = ttyname(slave_);
  }
  ~PtyPair() {
    close_master();
    ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& path() const { return path_; }
  int slave() const { return slave_; }

  void write(const std::string& bytes) const {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write to the pty master failed");
    }
  }
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  int queued() const {
    int n = 0;
    ioctl(slave_, TIOCINQ, &n);
    return n;
  }
  // The pty passes bytes on to the slave asynchronously.
  bool wait_queued(int n) const {
    QDeadlineTimer guard(10000);
    while (queued() != n && !guard.hasExpired()) QThread::msleep(1);
    return queued() == n;
  }
  termios slave_termios() const {
    termios t;
    tcgetattr(slave_, &t);
    return t;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// Runs the event loop until done() holds; the deadline only keeps a broken build from hanging.
inline bool spin_until(const std::function<bool()>& done, int guard_ms = 10000) {
  QDeadlineTimer guard(guard_ms);
  while (!done() && !guard.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return done();
}

// Threads of this process, as the kernel counts them.
inline int thread_count() {
  std::ifstream status("/proc/self/status");
  std::string key;
  int value = 0;
  while (status >> key) {
    if (key == "Threads:" && status >> value) return value;
  }
  return -1;
}

}  // namespace hxt::test
