#include "link/com_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <semaphore>
#include <system_error>

#include "link/hand_over.h"
#include "link/line_state.h"
#include "link/serial_device.h"

namespace hxt {

namespace {

// How often modem lines, line counters and an unread input queue are looked at.
constexpr int sample_interval_ms = 100;

constexpr TComEvents line_event_kinds{evCTS, evDSR, evRLSD, evRing, evBreak, evError};

bool wants_any(TComEvents events, TComEvents kinds) {
  return (events.bits() & kinds.bits()) != 0;
}

}  // namespace

struct WatcherState {
  explicit WatcherState(TComThread::Options o) : options(std::move(o)) {
    if (options.sync_method != smNone) hand_over = std::make_unique<HandOver>();
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  }
  ~WatcherState() { close(wake_fd); }

  void run();
  void watch();
  bool deliver(TComEvents events);
  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd, &one, sizeof one);
  }

  const TComThread::Options options;
  int wake_fd = -1;
  std::unique_ptr<HandOver> hand_over;  // none with smNone
  std::atomic<bool> stopping{false};
  std::atomic<bool> abandoned{false};
  std::atomic<uint64_t> takes{0};
  std::atomic<std::thread::id> thread_id;
  std::binary_semaphore go{0};
};

void WatcherState::run() {
  thread_id = std::this_thread::get_id();
  go.acquire();
  try {
    watch();
  } catch (...) {
    // A handler's exception ends the watcher; the port stays open without events.
  }
  if (!abandoned) flush_queues(options.fd, true, true);
  if (hand_over) hand_over->watcher_finished();
}

bool WatcherState::deliver(TComEvents events) {
  switch (options.sync_method) {
    case smThreadSync:
      return hand_over->run([this, events] { options.dispatch(events); });
    // A posted job may outlive this state (its handler may close the port), so it holds
    // its own copy of the dispatch.
    case smWindowSync:
      for (TComEvent e : dispatch_order) {
        if (events.contains(e) &&
            !hand_over->post([dispatch = options.dispatch_one, e] { dispatch(e); })) {
          return false;
        }
      }
      return true;
    case smNone:
      options.dispatch(events);
      return true;
  }
  return false;
}

void WatcherState::watch() {
  const int fd = options.fd;
  const TComEvents wanted = options.events;
  const bool wants_rx = wanted.contains(evRxChar) || wanted.contains(evRx80Full);
  const bool wants_lines = wants_any(wanted, line_event_kinds);

  ModemLines modem;
  LineCounters counters;
  bool sample_modem = false;
  bool sample_counters = false;
  if (wants_lines) {
    modem_lines(fd, modem, &sample_modem);
    sample_counters = line_counters(fd, counters) == 0;
  }

  // Input is watched by readiness until a dispatch leaves bytes queued; then only growth of
  // the queue is news, until the port takes bytes from it again.
  bool rx_armed = wants_rx;
  int rx_reported = 0;
  uint64_t takes_seen = takes;

  while (!stopping) {
    const bool sampling = sample_modem || sample_counters || (wants_rx && !rx_armed);
    pollfd fds[2] = {{wake_fd, POLLIN, 0}, {fd, static_cast<short>(rx_armed ? POLLIN : 0), 0}};
    if (poll(fds, 2, sampling ? sample_interval_ms : -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] ssize_t n = read(wake_fd, &count, sizeof count);
    }
    if (stopping) return;
    // Hang-up: the far end is gone; leave the wait for good instead of waking on it forever.
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) return;
    if (!rx_armed && wants_rx && takes != takes_seen) {
      rx_armed = true;
      takes_seen = takes;
      continue;
    }

    TComEvents events;
    int queued = 0;
    if ((rx_armed && (fds[1].revents & POLLIN)) || (wants_rx && !rx_armed)) {
      if (queued_input(fd, queued) != 0) return;
      if (!rx_armed && queued < rx_reported) rx_reported = queued;
      const bool news = rx_armed ? queued > 0 : queued > rx_reported;
      if (news && wanted.contains(evRxChar)) events.include(evRxChar);
      if (news && wanted.contains(evRx80Full) && queued >= options.rx80_threshold) {
        events.include(evRx80Full);
      }
      if (!rx_armed && queued == 0) rx_armed = true;
    }
    if (sample_modem || sample_counters) {
      ModemLines modem_now = modem;
      LineCounters counters_now = counters;
      if (sample_modem && modem_lines(fd, modem_now, &sample_modem) != 0) return;
      if (sample_counters) sample_counters = line_counters(fd, counters_now) == 0;
      events = TComEvents::from_bits(
          events.bits() | line_events(modem, modem_now, counters, counters_now, wanted).bits());
      modem = modem_now;
      counters = counters_now;
    }
    if (events.empty()) continue;

    const bool rx_event = events.contains(evRxChar) || events.contains(evRx80Full);
    const uint64_t takes_before = takes;
    if (!deliver(events) || stopping) return;
    if (rx_event) {
      takes_seen = takes;
      rx_armed = takes_seen != takes_before;
      rx_reported = queued;
    }
  }
}

TComThread::TComThread(Options options)
    : state_(std::make_shared<WatcherState>(std::move(options))),
      thread_([state = state_] { state->run(); }) {}

void TComThread::start() {
  if (started_) return;
  started_ = true;
  state_->go.release();
}

TComThread::~TComThread() {
  stop();
}

std::exception_ptr TComThread::stop() {
  HandOver* hand_over = state_->hand_over.get();
  if (!thread_.joinable()) return nullptr;
  state_->stopping = true;
  state_->wake();
  start();
  if ((hand_over && hand_over->running_awaited_job()) ||
      state_->thread_id.load() == std::this_thread::get_id()) {
    state_->abandoned = true;
    if (hand_over) hand_over->close();
    thread_.detach();
    return nullptr;
  }
  std::exception_ptr error = hand_over ? hand_over->serve_until_finished() : nullptr;
  thread_.join();
  if (hand_over) hand_over->close();
  return error;
}

void TComThread::rearm() {
  state_->takes.fetch_add(1);
  state_->wake();
}

}  // namespace hxt
