/*
 * Builds trend samples from status records and keeps them in a raw deque plus four bucket levels.
 * append clamps the time so it never decreases. It pushes the sample to raw and trims raw by count
 * and by age. It then folds the sample into the current bucket of every level, or starts a new
 * bucket that is marked after_gap when mark_gap was called since the last sample. mark_gap also
 * records gap times, which only raw queries read. query answers from raw when raw covers the span
 * within max_points; otherwise it picks a level and merges its buckets into wider output buckets.
 */
#include "events/trend_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/value_tables.h"

namespace hxt {

namespace {

constexpr float no_value = std::numeric_limits<float>::quiet_NaN();

// Rounds toward minus infinity. For example, floor_div(-1, 1000) gives q 0 and remainder -1 with
// signs differing, so the result is -1, and bucket_start puts -1 ms in the bucket that starts at
// -1000.
int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t bucket_start(int64_t time_ms, int64_t width_ms) {
  return floor_div(time_ms, width_ms) * width_ms;
}

// fmin and fmax skip a NaN, so a channel without a number leaves the others exact.
void widen(TrendValues& min, TrendValues& max, const TrendValues& low, const TrendValues& high) {
  for (std::size_t c = 0; c < trend_channel_count; ++c) {
    min[c] = std::fmin(min[c], low[c]);
    max[c] = std::fmax(max[c], high[c]);
  }
}

std::size_t bucket_count(int64_t from_ms, int64_t to_ms, int64_t width_ms) {
  // Counts the buckets touched, including partial ones at either end. For example, from 500 to
  // 2500 at width 1000 gives 2 - 0 + 1 = 3.
  return static_cast<std::size_t>(floor_div(to_ms, width_ms) - floor_div(from_ms, width_ms) + 1);
}

}  // namespace

TrendSample make_trend_sample(int64_t time_ms, const StatusRecord& record,
                              const WorkingSettings& settings) {
  // The variant comes from the record itself, so scaling does not depend on any display state.
  const int32_t variant = decode_unit_byte(record.unit_byte).unit_variant;
  TrendSample s;
  s.time_ms = time_ms;
  s.values[0] = static_cast<float>(record.ngr_current);
  s.values[1] = static_cast<float>(record.ngr_voltage);
  s.values[2] = static_cast<float>(record.ngr_change);
  s.values[3] = no_value;
  s.values[4] = no_value;
  if (settings.ct_selected) {
    if (auto full_scale = ct_full_scale(settings.ct_series, settings.ef_connection,
                                        settings.ct_secondary, settings.ct_primary)) {
      // Amperes are the full-scale current times the percentage divided by 100. For example, 200 A
      // full scale at 25% gives 50 A. When no full scale is known, the channel stays NaN.
      s.values[3] = static_cast<float>(*full_scale * record.ngr_current * 0.01);
    }
  }
  if (settings.voltage_selected) {
    const double trip_level = static_cast<double>(voltage_setting(variant, settings.voltage)) *
                              resistor_multiplier(variant, record.port_a);
    // Volts are the percentage of the trip level, where the trip level is the voltage setting
    // scaled by the resistor multiplier for port A.
    s.values[4] = static_cast<float>(record.ngr_voltage * 0.01 * trip_level);
  }
  return s;
}

void TrendStore::append(const TrendSample& sample) {
  TrendSample s = sample;
  // Clamping keeps raw_ and every level sorted by time, which the binary searches in query and the
  // back-only bucket match rely on.
  if (appended_ > 0 && s.time_ms < newest_) s.time_ms = newest_;
  newest_ = s.time_ms;
  ++appended_;

  raw_.push_back(s);
  // Once anything is dropped, raw_trimmed_ stays set, and query then trusts raw only where its
  // front reaches back to from_ms.
  while (raw_.size() > raw_keep_samples || raw_.front().time_ms < newest_ - raw_keep_ms) {
    raw_.pop_front();
    raw_trimmed_ = true;
  }

  for (std::size_t l = 0; l < levels.size(); ++l) {
    std::deque<Bucket>& level = buckets_[l];
    const int64_t start = bucket_start(s.time_ms, levels[l].width_ms);
    // Times never decrease, so only the last bucket of a level can match.
    if (!level.empty() && level.back().time_ms == start) {
      Bucket& b = level.back();
      ++b.count;
      widen(b.min, b.max, s.values, s.values);
    } else {
      level.push_back(Bucket{start, 1, s.values, s.values, gap_pending_});
      // Trimming runs only when a bucket is started. It always ends, because the new bucket starts
      // within one width of newest_, and every keep_ms is larger than its width.
      if (levels[l].keep_ms > 0) {
        while (level.front().time_ms < newest_ - levels[l].keep_ms) {
          level.pop_front();
          trimmed_[l] = true;
        }
      }
    }
  }
  // Cleared only after every level has taken the mark, so all the new buckets carry it.
  gap_pending_ = false;
}

void TrendStore::mark_gap(int64_t time_ms) {
  // One mark per silence: a second call before the next sample changes nothing.
  if (appended_ == 0 || gap_pending_) return;
  gap_pending_ = true;
  // Later than the newest sample, also when the clock was set back.
  gaps_.push_back(std::max(time_ms, newest_ + 1));
  // Only raw queries read them; the buckets keep their own mark.
  const int64_t oldest = raw_.empty() ? newest_ : raw_.front().time_ms;
  while (!gaps_.empty() && gaps_.front() <= oldest) gaps_.pop_front();
}

void TrendStore::mark_breaks(TrendView& view) const {
  auto gap = gaps_.begin();
  // Both the points and the gaps ascend, so each search starts where the last one ended. A break
  // is placed before point i when a gap lies in (before, after].
  for (std::size_t i = 1; i < view.points.size() && gap != gaps_.end(); ++i) {
    const int64_t before = view.points[i - 1].time_ms;
    const int64_t after = view.points[i].time_ms;
    gap = std::upper_bound(gap, gaps_.end(), before);
    if (gap != gaps_.end() && *gap <= after) view.breaks.push_back(i);
  }
}

void TrendStore::clear() {
  *this = TrendStore();
}

int64_t TrendStore::oldest_time() const {
  // The last level has keep_ms 0 and is never trimmed, so its front is the oldest bucket start.
  // That start can lie up to ten minutes before the first sample.
  if (!buckets_.back().empty()) {
    return std::min(buckets_.back().front().time_ms, raw_.empty() ? newest_ : raw_.front().time_ms);
  }
  return raw_.empty() ? newest_ : raw_.front().time_ms;
}

std::size_t TrendStore::memory_bytes() const {
  std::size_t bytes = raw_.size() * sizeof(TrendSample);
  for (const auto& level : buckets_) bytes += level.size() * sizeof(Bucket);
  return bytes + gaps_.size() * sizeof(int64_t);
}

TrendView TrendStore::query(int64_t from_ms, int64_t to_ms, std::size_t max_points) const {
  TrendView view;
  if (appended_ == 0 || to_ms < from_ms) return view;
  max_points = std::max<std::size_t>(max_points, 1);

  // Raw can answer when it was never trimmed or when it still reaches back to from_ms.
  const bool raw_covers = !raw_.empty() && (!raw_trimmed_ || raw_.front().time_ms <= from_ms);
  if (raw_covers) {
    const auto by_time = [](const TrendSample& s, int64_t t) { return s.time_ms < t; };
    const auto lo = std::lower_bound(raw_.begin(), raw_.end(), from_ms, by_time);
    // Using to_ms + 1 makes the upper end inclusive.
    const auto hi = std::lower_bound(lo, raw_.end(), to_ms + 1, by_time);
    if (static_cast<std::size_t>(hi - lo) <= max_points) {
      view.points.reserve(static_cast<std::size_t>(hi - lo));
      for (auto it = lo; it != hi; ++it) {
        view.points.push_back(TrendPoint{it->time_ms, 1, it->values, it->values});
      }
      mark_breaks(view);
      return view;
    }
  }

  // The coarsest level that covers the span and is still no coarser than the points asked
  // for; else the finest that covers it.
  const int64_t span = to_ms - from_ms + 1;
  // For example, a one-hour span of 3,600,000 ms with 600 points gives an ideal width of 6000 ms.
  // The 1 s level is chosen, and the 10 s level ends the loop.
  const int64_t ideal = span / static_cast<int64_t>(max_points);
  std::size_t chosen = levels.size() - 1;
  bool found = false;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const auto& level = buckets_[l];
    const bool covers = !level.empty() && (!trimmed_[l] || level.front().time_ms <= from_ms);
    if (!covers) continue;
    if (!found || levels[l].width_ms <= ideal) {
      chosen = l;
      found = true;
    }
    if (levels[l].width_ms > ideal) break;
  }

  const int64_t base = levels[chosen].width_ms;
  int64_t k = std::max<int64_t>(1, ideal / base);
  while (bucket_count(from_ms, to_ms, base * k) > max_points) ++k;
  const int64_t width = base * k;
  view.width_ms = width;

  const auto& level = buckets_[chosen];
  // Whole output buckets, also where the span cuts one.
  const int64_t first = bucket_start(from_ms, width);
  const int64_t end = bucket_start(to_ms, width) + width;
  const auto by_time = [](const Bucket& b, int64_t t) { return b.time_ms < t; };
  auto it = std::lower_bound(level.begin(), level.end(), first, by_time);
  view.points.reserve(std::min(max_points, static_cast<std::size_t>(level.end() - it)));
  for (; it != level.end() && it->time_ms < end; ++it) {
    // The width is a whole multiple of the level's width, and bucket starts are multiples of the
    // level width, so every level bucket falls inside exactly one output bucket.
    const int64_t start = bucket_start(it->time_ms, width);
    if (view.points.empty() || view.points.back().time_ms != start) {
      // A gap inside the output bucket, after its first sample, cannot show at this width.
      if (it->after_gap && !view.points.empty()) view.breaks.push_back(view.points.size());
      view.points.push_back(TrendPoint{start, it->count, it->min, it->max});
    } else {
      TrendPoint& p = view.points.back();
      p.count += it->count;
      widen(p.min, p.max, it->min, it->max);
    }
  }
  return view;
}

}  // namespace hxt
