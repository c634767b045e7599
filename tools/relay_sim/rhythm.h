#pragma once

#include <cstdint>

namespace hxt::relay_sim {

// When each packet goes out. A relay sends at a steady rate; one held up here (the machine
// busy or suspended) resumes its rhythm instead of catching up in one burst, and keeps an idle
// time after a packet that went out late, at least half the gap the rate leaves, so that a
// late packet is never run into the next one. Times are CLOCK_MONOTONIC nanoseconds.
class Rhythm {
 public:
  Rhythm(int64_t period_ns, int64_t packet_line_ns, int64_t start_ns);

  // The next packet, after an extra pause: when it is due.
  int64_t next(int64_t pause_before_ns);
  // It starts at now, which may be late: answers its due time from now on.
  int64_t start(int64_t now_ns);
  // Its last byte went out at now.
  void ended(int64_t now_ns);

 private:
  int64_t period_;
  int64_t least_gap_;
  int64_t due_;
  int64_t line_free_;
};

}  // namespace hxt::relay_sim
