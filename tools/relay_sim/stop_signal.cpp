/*
 * Turns SIGINT, SIGTERM and SIGHUP into a flag that the wait loops check, and keeps those signals
 * blocked outside ppoll so they are only delivered while waiting.
 */
#include "relay_sim/stop_signal.h"

#include <array>
#include <csignal>

namespace hxt::relay_sim {

namespace {

volatile std::sig_atomic_t stop_flag = 0;
sigset_t wait_mask;
constexpr std::array<int, 3> stop_signals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_stop_signal(int) {
  // The handler only sets a sig_atomic_t flag, which stop_requested reads.
  stop_flag = 1;
}

}  // namespace

void install_stop_signals() {
  sigset_t stop_set;
  sigemptyset(&stop_set);
  for (int sig : stop_signals) sigaddset(&stop_set, sig);
  // The previous mask is saved into wait_mask, and removing the stop signals from it gives the
  // mask that ppoll waits under.
  sigprocmask(SIG_BLOCK, &stop_set, &wait_mask);
  for (int sig : stop_signals) sigdelset(&wait_mask, sig);

  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : stop_signals) sigaction(sig, &action, nullptr);

  // The reader of stdout may go away once it has the path.
  signal(SIGPIPE, SIG_IGN);
}

bool stop_requested() {
  return stop_flag != 0;
}

const sigset_t* wait_signal_mask() {
  return &wait_mask;
}

}  // namespace hxt::relay_sim
