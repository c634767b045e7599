#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt {

// The quantities a trend follows, in the order of TrendSample::values.
enum class TrendChannel : std::size_t {
  CurrentPercent,  // NGR current, % of full scale
  VoltagePercent,  // NGR voltage, % of the voltage setting
  ChangeOhms,      // resistance change, ohms
  CurrentAmps,     // NGR current in A; NaN while no CT is chosen
  VoltageVolts,    // NGR voltage in V; NaN while no voltage is chosen
};
inline constexpr std::size_t trend_channel_count = 5;
using TrendValues = std::array<float, trend_channel_count>;

struct TrendSample {
  int64_t time_ms = 0;  // wall-clock, milliseconds since 1970-01-01 UTC
  TrendValues values{};
};

// One point of a query: the exact minimum and maximum of every channel over the samples whose
// time lies in [time_ms, time_ms + width_ms). A raw sample is a point whose minimum is its
// maximum. NaN where the bucket holds no number for that channel.
struct TrendPoint {
  int64_t time_ms = 0;
  uint32_t count = 0;
  TrendValues min{};
  TrendValues max{};
};

struct TrendView {
  int64_t width_ms = 0;  // bucket width of the points; 0: raw samples
  std::vector<TrendPoint> points;
  // Indices of the points that follow a gap in the data (a disconnect, a communications loss,
  // another datalog file): a line drawn through the points breaks before each, ascending.
  std::vector<std::size_t> breaks;
};

// A sample of one accepted packet: percentages and ohms as the relay reports them, amperes and
// volts as the Main page computes them while the CT and the voltage are chosen. The unit
// variant is read from the unit byte, so a packet whose display was skipped is scaled right.
TrendSample make_trend_sample(int64_t time_ms, const StatusRecord& record,
                              const WorkingSettings& settings);

// Keeps a month of samples in a few megabytes: the last two hours at full resolution and,
// for older data, the exact minimum and maximum per bucket at coarser resolutions (1 s kept for
// a day, 10 s for a week, 1 min for 30 days, 10 min for as long as the store lives). A query for
// any span answers from the finest resolution that still covers it, merging buckets so that at
// most max_points come back. Time never runs backwards in the store: a sample older than the
// newest one (the wall clock was set back) is stored at the newest time.
class TrendStore {
 public:
  struct Level {
    int64_t width_ms;
    int64_t keep_ms;  // 0: kept for as long as the store lives
  };
  static constexpr int64_t raw_keep_ms = 2 * 3600 * 1000;
  // Two hours at the relay's four packets a second: a faster stream keeps its raw samples for
  // less time, so that memory does not grow with the rate; the 1 s level covers the rest.
  static constexpr std::size_t raw_keep_samples = 2 * 3600 * 4;
  static constexpr std::array<Level, 4> levels = {{
      {1000, 24LL * 3600 * 1000},
      {10 * 1000, 7LL * 24 * 3600 * 1000},
      {60 * 1000, 30LL * 24 * 3600 * 1000},
      {600 * 1000, 0},
  }};

  void append(const TrendSample& sample);
  // No data from now until the next sample: the samples before and after are not joined.
  // Nothing happens before the first sample or when a gap already follows the newest sample.
  void mark_gap(int64_t time_ms);
  void clear();

  bool empty() const { return raw_.empty() && buckets_[0].empty(); }
  int64_t oldest_time() const;
  int64_t newest_time() const { return newest_; }
  std::size_t sample_count() const { return appended_; }
  // Bytes held by the samples and buckets (the containers' element storage).
  std::size_t memory_bytes() const;

  // Points covering [from_ms, to_ms]; at most max_points (at least 1).
  TrendView query(int64_t from_ms, int64_t to_ms, std::size_t max_points) const;

 private:
  // Raw samples: breaks where a gap lies between two of them.
  void mark_breaks(TrendView& view) const;

  struct Bucket {
    int64_t time_ms;
    uint32_t count;
    TrendValues min;
    TrendValues max;
    bool after_gap;  // its first sample came after a gap (one inside the bucket does not show)
  };

  std::deque<TrendSample> raw_;
  std::array<std::deque<Bucket>, levels.size()> buckets_;
  // Whether anything was dropped: a container never trimmed holds all there was.
  bool raw_trimmed_ = false;
  std::array<bool, levels.size()> trimmed_{};
  int64_t newest_ = 0;
  std::size_t appended_ = 0;
  // Times of the gaps within the raw samples, ascending, each later than the sample before it.
  std::deque<int64_t> gaps_;
  bool gap_pending_ = false;  // a gap since the newest sample
};

}  // namespace hxt
