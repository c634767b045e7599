#include "link/port_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace hxt {
namespace {

// A pseudo-terminal whose slave end this process holds open, as the monitor holds its port.
class Pty {
 public:
  Pty() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    // Programs started by the tests must not inherit it, or they would hold it as well.
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    path_ = name;
  }
  ~Pty() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  const std::string& path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// A real program holding `device` open as its standard input, like `cat /dev/ttyUSB0`; ended
// and reaped when the test is done with it.
class Holder {
 public:
  Holder(const std::string& device, const char* program) {
    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || ::dup2(fd, 0) < 0) ::_exit(126);
      ::execlp(program, program, "600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(started[1]);
    // The pipe closes at exec, once the program runs under its own name.
    char byte;
    while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(started[0]);
  }
  ~Holder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

TEST(PortHolders, AProgramHoldingThePortIsFoundByNameAndProcess) {
  Pty pty;
  ASSERT_FALSE(pty.path().empty());
  Holder sleeper(pty.path(), "sleep");
  ASSERT_GT(sleeper.pid(), 0);

  const std::vector<PortHolder> holders = find_port_holders(pty.path());
  EXPECT_EQ(holders, (std::vector<PortHolder>{{sleeper.pid(), "sleep"}}))
      << "this process holds the port too, but is not another program";
  EXPECT_EQ(
      port_holders_message("pts", holders),
      "pts is open in another program: sleep (process " + std::to_string(sleeper.pid()) + ").");
}

TEST(PortHolders, EveryHolderIsNamedAndOtherPortsAreNotConfused) {
  Pty held;
  Pty free_port;
  ASSERT_FALSE(held.path().empty());
  ASSERT_FALSE(free_port.path().empty());
  Holder first(held.path(), "sleep");
  Holder second(held.path(), "sleep");
  ASSERT_GT(first.pid(), 0);
  ASSERT_GT(second.pid(), 0);

  const std::vector<PortHolder> holders = find_port_holders(held.path());
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders[0].pid, std::min(first.pid(), second.pid()));
  EXPECT_EQ(holders[1].pid, std::max(first.pid(), second.pid()));
  EXPECT_EQ(port_holders_message("ttyUSB0", holders),
            "ttyUSB0 is open in other programs: sleep (process " + std::to_string(holders[0].pid) +
                "), sleep (process " + std::to_string(holders[1].pid) + ").");

  EXPECT_TRUE(find_port_holders(free_port.path()).empty()) << "only this process holds it";
  EXPECT_EQ(port_holders_message("ttyUSB1", {}), "");
}

TEST(PortHolders, APortLeftByItsHolderIsFreeAgain) {
  Pty pty;
  ASSERT_FALSE(pty.path().empty());
  {
    Holder sleeper(pty.path(), "sleep");
    ASSERT_EQ(find_port_holders(pty.path()).size(), 1u);
  }
  EXPECT_TRUE(find_port_holders(pty.path()).empty());
}

TEST(PortHolders, WhatIsNoDeviceHasNoHolders) {
  EXPECT_TRUE(find_port_holders("/dev/hxt8120-no-such-port").empty());
  // A regular file open in another process is no serial port.
  EXPECT_TRUE(find_port_holders("/proc/self/status").empty());
}

TEST(PortHolders, NoDataHintNamesThePort) {
  EXPECT_EQ(no_data_hint("ttyUSB0"),
            "No data arrives from ttyUSB0. Check the cable, that the relay is powered, and that "
            "no other program is reading the port.");
}

}  // namespace
}  // namespace hxt
