/*
 * Counts silence in 3 s ticks of a repeating timer, and each accepted packet sets the count back
 * to zero.
 */
#include "monitor/silence_watch.h"

namespace hxt {

SilenceWatch::SilenceWatch() {
  status_Timer_.setInterval(silence_tick_ms);
  connect(&status_Timer_, &QTimer::timeout, this, &SilenceWatch::status_TimerTimer);
}

void SilenceWatch::start() {
  silence_ms_ = 0;
  if (!status_Timer_.isActive()) status_Timer_.start();
}

void SilenceWatch::packet_accepted() {
  status_Timer_.stop();
  silence_ms_ = 0;
  status_Timer_.start();
}

void SilenceWatch::status_TimerTimer() {
  silence_ms_ += silence_tick_ms;
  emit ticked();
  // The test is strictly over: the tenth tick reaches exactly 30000, so the eleventh tick, at
  // 33000, is the one that times out.
  if (silence_ms_ > silence_limit_ms) {
    status_Timer_.stop();
    emit timed_out();
  }
}

}  // namespace hxt
