/*
 * Schedules send times from three numbers: the period, the last due time and when the line is next
 * free.
 */
#include "relay_sim/rhythm.h"

#include <algorithm>

namespace hxt::relay_sim {

Rhythm::Rhythm(int64_t period_ns, int64_t packet_line_ns, int64_t start_ns)
    : period_(period_ns),
      least_gap_(std::max<int64_t>(0, period_ns - packet_line_ns) / 2),
      due_(start_ns - period_ns),
      line_free_(start_ns) {}

int64_t Rhythm::next(int64_t pause_before_ns) {
  due_ = std::max(due_ + period_ + pause_before_ns, line_free_);
  return due_;
}

int64_t Rhythm::start(int64_t now_ns) {
  // Only lateness of more than a whole period moves the due time to now; a smaller delay keeps the
  // due time, so the next packet falls back in step.
  if (now_ns - due_ > period_) due_ = now_ns;
  return due_;
}

void Rhythm::ended(int64_t now_ns) {
  line_free_ = now_ns + least_gap_;
}

}  // namespace hxt::relay_sim
