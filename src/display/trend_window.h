#pragma once

#include <QString>

#include <cstdint>

#include "events/trend_store.h"

namespace hxt {

enum class TrendSpan { OneMinute, TenMinutes, OneHour, EightHours, Day, All };

// A stretch of wall-clock time, in milliseconds since the epoch.
struct TimeRange {
  int64_t from_ms = 0;
  int64_t to_ms = 0;

  int64_t width() const { return to_ms - from_ms; }
};

// Which stretch of time the Trends page shows: the span chosen, whether it follows the newest
// data or is paused, the range drawn last and the wall clock last heard. Knows how zooming and
// panning move the range; the page draws what it says.
struct TrendWindow {
  TrendSpan span = TrendSpan::TenMinutes;
  bool following = true;
  bool paused = false;
  TimeRange range;  // drawn last
  int64_t last_now_ms = 0;

  // Redrawn on new data.
  bool live() const { return following && !paused; }
  // The span's length; for All, what the store holds (store may be null).
  int64_t span_ms(const TrendStore* store) const;
  // Sets the range drawn: never empty.
  void set_range(int64_t from, int64_t to);

  // The range around anchor_ms scaled by factor (below 1 zooms in), kept between ten seconds
  // and 400 days, with the anchor where it was.
  TimeRange zoomed(int64_t anchor_ms, double factor) const;
  // Any range shown by hand is at least ten seconds long.
  static TimeRange at_least_shortest(int64_t from_ms, int64_t to_ms);
  // How the time axis labels the range drawn: finer for shorter ranges.
  QString time_format() const;
  // "Live", "Paused" or "History", and the range drawn.
  QString state_text() const;
};

}  // namespace hxt
