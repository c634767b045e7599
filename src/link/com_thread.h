#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "link/com_types.h"
#include "link/line_gaps.h"

namespace hxt {

struct WatcherState;

// The watcher of one open port: waits for line events on the device and hands each set of
// events to the port as its sync method says. It reads nothing itself, and reports received
// bytes once the line has paused or they have waited long enough, not byte by byte. Every
// pause it sees goes into the port's LineGaps, also while it waits for a hand-over, so that a
// late reader can still tell where the line paused.
class TComThread {
 public:
  struct Options {
    int fd = -1;
    TComEvents events;
    TSyncMethod sync_method = smThreadSync;
    int rx80_threshold = 0;                       // queued bytes that make the input "80 % full"
    std::function<void(TComEvents)> dispatch;     // one event set (smThreadSync, smNone)
    std::function<void(TComEvent)> dispatch_one;  // one event (smWindowSync)
    // Idle time of the line after which received bytes are handed over (receive_quiet_time).
    std::chrono::nanoseconds rx_quiet{std::chrono::milliseconds(1)};
    // Time of one character on the line (character_time); zero when unknown.
    std::chrono::nanoseconds rx_char{0};
    // The device's received stream, shared with the port's reader; required.
    std::shared_ptr<LineGaps> gaps;
  };

  // Created on the thread that is to run the hand-overs, not yet watching. Throws
  // std::system_error when the wake-up descriptor or the thread cannot be had.
  explicit TComThread(Options options);
  // Starts watching.
  void start();
  ~TComThread();
  TComThread(const TComThread&) = delete;
  TComThread& operator=(const TComThread&) = delete;

  // Ends the watcher and waits for it while serving the hand-overs it has queued. Called from
  // inside a hand-over that the watcher waits on (or on the watcher itself), it only tells
  // the watcher to end and lets it go, since it cannot end first; the watcher then touches
  // the device no more. Answers the first exception of a posted job served meanwhile.
  std::exception_ptr stop();
  // The port has taken bytes from the input queue (read or purge): what is queued from now
  // on is news again.
  void rearm();
  // The line's speed or framing changed while watching.
  void set_line_timing(std::chrono::nanoseconds quiet, std::chrono::nanoseconds character);

 private:
  std::shared_ptr<WatcherState> state_;
  std::thread thread_;
  bool started_ = false;
};

}  // namespace hxt
