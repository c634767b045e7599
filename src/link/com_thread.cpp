#include "link/com_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

// Longest wait of received bytes for the line to fall idle before they are handed over, as a
// USB adapter's latency timer bounds it: a stream without pauses still gets read, about 120
// bytes at a time at 38400 baud, each chunk costing two thread wake-ups. The monitor shows a
// packet at most every 250 ms, so the delay is never seen.
constexpr std::chrono::milliseconds rx_wait_cap{32};

// How recent a pause of the line must be for a stream to be watched for pauses through the cap.
constexpr std::chrono::milliseconds pauses_lately{250};

// How a wait for received bytes to settle ended.
enum class Settled { quiet, at_cap, ended };

constexpr TComEvents line_event_kinds{evCTS, evDSR, evRLSD, evRing, evBreak, evError};

bool wants_any(TComEvents events, TComEvents kinds) {
  return (events.bits() & kinds.bits()) != 0;
}

}  // namespace

// The watcher's wake-up: an eventfd that ends its waits early.
class WakeUp {
 public:
  WakeUp() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  }
  ~WakeUp() { close(fd_); }
  WakeUp(const WakeUp&) = delete;
  WakeUp& operator=(const WakeUp&) = delete;
  int fd() const { return fd_; }
  void raise() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
  }
  void take() {
    uint64_t count;
    [[maybe_unused]] ssize_t n = read(fd_, &count, sizeof count);
  }

 private:
  int fd_;
};

// The line's timing, set from the port's thread while watching.
struct LineTiming {
  std::atomic<int64_t> quiet_ns;  // how long a pause lasts at least
  std::atomic<int64_t> char_ns;   // one character; zero when unknown
  std::chrono::nanoseconds quiet() const { return std::chrono::nanoseconds(quiet_ns.load()); }
  std::chrono::nanoseconds character() const { return std::chrono::nanoseconds(char_ns.load()); }
};

// What the watcher knows of the line's received stream (watcher only).
class LineTrack {
 public:
  using Clock = LineGaps::Clock;

  // The line stands at offset now; answers when it got there (as first seen).
  Clock::time_point at(uint64_t offset, Clock::time_point now) {
    if (offset != offset_) {
      offset_ = offset;
      since_ = now;
    }
    return since_;
  }
  Clock::time_point last_pause() const { return last_pause_; }

  // A pause at offset; the stretch since the pause before it is a burst.
  void paused(uint64_t offset) {
    last_pause_ = Clock::now();
    if (offset == pause_offset_) return;
    const uint64_t burst = offset - pause_offset_;
    steady_burst_ = pause_offset_ != 0 && burst == burst_ ? burst : 0;
    burst_ = burst;
    pause_offset_ = offset;
  }

  // When the line's last two bursts had one length, a sender of fixed-size blocks at full line
  // speed: how long the one under way at offset still takes, else zero.
  std::chrono::nanoseconds rest_of_burst(uint64_t offset,
                                         std::chrono::nanoseconds character) const {
    if (steady_burst_ == 0 || offset <= pause_offset_) return {};
    const uint64_t in = offset - pause_offset_;
    if (in >= steady_burst_) return {};
    return static_cast<int64_t>(steady_burst_ - in) * character;
  }

 private:
  uint64_t offset_ = 0;
  Clock::time_point since_;
  Clock::time_point last_pause_;
  uint64_t pause_offset_ = 0;
  uint64_t burst_ = 0;
  uint64_t steady_burst_ = 0;
};

struct WatcherState {
  explicit WatcherState(TComThread::Options o)
      : options(std::move(o)), timing{{options.rx_quiet.count()}, {options.rx_char.count()}} {
    if (options.sync_method != smNone) hand_over = std::make_unique<HandOver>();
  }

  void run();
  void watch();
  int nap(std::chrono::nanoseconds time);
  Settled settle_input(int& queued);
  void watch_line();
  bool deliver(TComEvents events, const std::function<void()>& meanwhile,
               const HandOver::Waiting* waiting);
  void note_quiet(uint64_t offset, LineGaps::Clock::time_point since) {
    options.gaps->note_quiet(offset, since);
    line.paused(offset);
  }

  const TComThread::Options options;
  WakeUp wake_up;
  std::unique_ptr<HandOver> hand_over;  // none with smNone
  std::atomic<bool> stopping{false};
  std::atomic<bool> abandoned{false};
  std::atomic<uint64_t> takes{0};
  std::atomic<bool> delivering{false};
  LineTiming timing;
  std::atomic<std::thread::id> thread_id;
  std::binary_semaphore go{0};
  LineTrack line;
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

// meanwhile is the watcher's own wait after handing the events over; with smThreadSync it
// passes while the dispatch runs.
bool WatcherState::deliver(TComEvents events, const std::function<void()>& meanwhile,
                           const HandOver::Waiting* waiting) {
  switch (options.sync_method) {
    case smThreadSync:
      return hand_over->run([this, events] { options.dispatch(events); }, meanwhile, waiting);
    // A posted job may outlive this state (its handler may close the port), so it holds
    // its own copy of the dispatch.
    case smWindowSync:
      for (TComEvent e : dispatch_order) {
        if (events.contains(e) &&
            !hand_over->post([dispatch = options.dispatch_one, e] { dispatch(e); })) {
          return false;
        }
      }
      break;
    case smNone:
      options.dispatch(events);
      break;
  }
  if (meanwhile) meanwhile();
  return true;
}

// Sleeps on the wake-up descriptor alone for up to `time`: 0 when the time ran out, 1 when
// woken early, -1 on failure.
int WatcherState::nap(std::chrono::nanoseconds time) {
  time = std::max(time, std::chrono::nanoseconds::zero());
  const timespec timeout{static_cast<time_t>(time.count() / 1'000'000'000),
                         static_cast<long>(time.count() % 1'000'000'000)};
  pollfd wake{wake_up.fd(), POLLIN, 0};
  const int ready = ppoll(&wake, 1, &timeout, nullptr);
  if (ready < 0) return errno == EINTR ? 1 : -1;
  if (ready > 0) wake_up.take();
  return ready;
}

// Waits, as a UART's receive timeout does, until the input queue has stopped growing for the
// line's quiet time or rx_wait_cap has passed, so that a stream that comes a byte at a time is
// handed over in bursts; queued is what the queue holds then. The device itself stays readable
// all along, so only the queue's size tells. A pause found is noted in the line's gaps.
// A sender of fixed-size blocks (the line's last bursts were of one length) is left alone until
// its block is due to be complete, so that a block costs two looks, not one per quiet time.
Settled WatcherState::settle_input(int& queued) {
  using Clock = LineGaps::Clock;
  const auto cap = Clock::now() + rx_wait_cap;
  uint64_t offset = 0;
  if (options.gaps->sample(offset, queued) != 0) return Settled::ended;
  const Clock::time_point now = Clock::now();
  Clock::time_point look = line.at(offset, now) + timing.quiet();
  if (const auto rest = line.rest_of_burst(offset, timing.character()); rest.count() > 0) {
    look = now + rest;
  }
  for (;;) {
    const Clock::time_point before = Clock::now();
    if (before >= cap) return Settled::at_cap;
    const int woken = nap(std::min(look, cap) - before);
    if (woken < 0 || stopping) return Settled::ended;
    if (woken > 0) continue;  // the line has not been watched for long enough yet
    if (options.gaps->sample(offset, queued) != 0) return Settled::ended;
    const Clock::time_point seen = Clock::now();
    const Clock::time_point since = line.at(offset, seen);
    look = since + timing.quiet();
    if (seen >= look) {
      note_quiet(offset, since);
      return Settled::quiet;
    }
  }
}

// While the user-interface thread has not yet taken in what was handed over: two looks the
// quiet time apart that find the line at the same offset are a pause, as in settle_input. The
// offsets count read bytes too, so the reader's progress meanwhile does not matter.
void WatcherState::watch_line() {
  if (stopping) return;
  uint64_t offset = 0;
  int queued = 0;
  if (options.gaps->sample(offset, queued) != 0) return;
  const auto now = LineGaps::Clock::now();
  const auto since = line.at(offset, now);
  if (since != now && now - since >= timing.quiet()) note_quiet(offset, since);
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
  // Input cut at the cap was handed over, and the wait for that hand-over lasted another cap:
  // while the stream goes on, what has come by then is handed over at once, so that a stream
  // costs this thread few wake-ups a chunk (its end waits out the cap, not the quiet time). It
  // ends with the first look that finds nothing queued. A stream that had pauses lately (this
  // thread was held up, and only seemed to find none) is still looked at through the cap as
  // often as a pause must last, so that its pauses are noted all the same; one without pauses
  // costs no wake-up more.
  bool streaming = false;
  const std::function<void()> wait_cap = [this] {
    if (LineGaps::Clock::now() - line.last_pause() > pauses_lately) {
      nap(rx_wait_cap);
      return;
    }
    const auto end = std::chrono::steady_clock::now() + rx_wait_cap;
    for (auto now = std::chrono::steady_clock::now(); now < end && !stopping;
         now = std::chrono::steady_clock::now()) {
      nap(std::min<std::chrono::nanoseconds>(timing.quiet(), end - now));
      watch_line();
    }
  };
  const std::function<void()> no_wait;
  // Looks at the line as often as a pause must last, but only once a hand-over has taken that
  // long: a prompt user-interface thread costs no wake-up more.
  HandOver::Waiting watching;
  watching.call = [this] { watch_line(); };

  while (!stopping) {
    const bool sampling = sample_modem || sample_counters || (wants_rx && !rx_armed);
    pollfd fds[2] = {{wake_up.fd(), POLLIN, 0}, {fd, static_cast<short>(rx_armed ? POLLIN : 0), 0}};
    if (poll(fds, 2, streaming ? 0 : sampling ? sample_interval_ms : -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) wake_up.take();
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
    bool at_cap = false;
    if ((rx_armed && (fds[1].revents & POLLIN)) || (wants_rx && !rx_armed)) {
      if (rx_armed && !streaming) {
        const Settled settled = settle_input(queued);
        if (settled == Settled::ended) return;
        at_cap = settled == Settled::at_cap;
      } else {
        if (queued_input(fd, queued) != 0) return;
        at_cap = streaming;
      }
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
    streaming = false;
    if (events.empty()) continue;

    const bool rx_event = events.contains(evRxChar) || events.contains(evRx80Full);
    const uint64_t takes_before = takes;
    delivering = true;
    watching.every = timing.quiet();
    const bool delivered =
        deliver(events, rx_event && at_cap ? wait_cap : no_wait, rx_event ? &watching : nullptr);
    delivering = false;
    if (!delivered || stopping) return;
    // Takes during the dispatch sent no wake-up (rearm).
    const uint64_t takes_now = takes;
    if (rx_event) {
      rx_armed = takes_now != takes_before;
      rx_reported = queued;
      streaming = rx_armed && at_cap;
    } else if (takes_now != takes_seen) {
      rx_armed = wants_rx;
    }
    takes_seen = takes_now;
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
  state_->wake_up.raise();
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
  // Within a dispatch the watcher reads takes itself once the dispatch returns; a wake-up
  // would only send it round its loop once more for nothing.
  if (!state_->delivering) state_->wake_up.raise();
}

void TComThread::set_line_timing(std::chrono::nanoseconds quiet,
                                 std::chrono::nanoseconds character) {
  state_->timing.quiet_ns = quiet.count();
  state_->timing.char_ns = character.count();
}

}  // namespace hxt
