#include "events/trend_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace hxt {
namespace {

constexpr int64_t start_ms = 1'780'000'000'000;  // mid-2026
constexpr int64_t hour_ms = 3600 * 1000;
constexpr int64_t day_ms = 24 * hour_ms;

bool same(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Random walk samples every period_ms with some jitter; the amperes channel has no numbers in
// the first half, as before a CT is chosen.
// Appends every sample; answers the store's memory once the first sample at or after at_ms is in.
std::size_t append_all(TrendStore& store, const std::vector<TrendSample>& samples, int64_t at_ms) {
  std::size_t bytes_then = 0;
  for (const TrendSample& s : samples) {
    store.append(s);
    if (bytes_then == 0 && s.time_ms >= at_ms) bytes_then = store.memory_bytes();
  }
  return bytes_then;
}

// How many samples the points of a view stand for.
uint32_t counted_in(const TrendView& view) {
  uint32_t counted = 0;
  for (const TrendPoint& p : view.points) counted += p.count;
  return counted;
}

std::vector<TrendSample> make_samples(int64_t duration_ms, int64_t period_ms, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> step(-3, 3);
  std::uniform_int_distribution<int> jitter(0, 40);
  std::vector<TrendSample> samples;
  float current = 50, voltage = 20, change = 0;
  for (int64_t t = start_ms; t < start_ms + duration_ms; t += period_ms) {
    current = std::clamp(current + static_cast<float>(step(rng)), 0.0f, 255.0f);
    voltage = std::clamp(voltage + static_cast<float>(step(rng)), 0.0f, 255.0f);
    change += static_cast<float>(step(rng));
    const bool ct_chosen = t > start_ms + duration_ms / 2;
    samples.push_back(
        {t + jitter(rng),
         {current, voltage, change,
          ct_chosen ? current * 0.3f : std::numeric_limits<float>::quiet_NaN(), voltage * 8}});
  }
  return samples;
}

int64_t floor_to(int64_t t, int64_t width) {
  return (t / width) * width;  // times here are positive
}

// Checks every point of a view against the samples themselves.
void expect_exact(const TrendView& view, const std::vector<TrendSample>& samples, int64_t from,
                  int64_t to) {
  const auto by_time = [](const TrendSample& s, int64_t t) { return s.time_ms < t; };
  if (view.width_ms == 0) {
    const auto lo = std::lower_bound(samples.begin(), samples.end(), from, by_time);
    const auto hi = std::lower_bound(samples.begin(), samples.end(), to + 1, by_time);
    ASSERT_EQ(view.points.size(), static_cast<std::size_t>(hi - lo));
    for (std::size_t i = 0; i < view.points.size(); ++i) {
      EXPECT_EQ(view.points[i].time_ms, lo[static_cast<std::ptrdiff_t>(i)].time_ms);
    }
    return;
  }
  for (const TrendPoint& p : view.points) {
    ASSERT_EQ(p.time_ms % view.width_ms, 0);
    const auto lo = std::lower_bound(samples.begin(), samples.end(), p.time_ms, by_time);
    const auto hi =
        std::lower_bound(samples.begin(), samples.end(), p.time_ms + view.width_ms, by_time);
    ASSERT_EQ(p.count, static_cast<uint32_t>(hi - lo)) << "bucket at " << p.time_ms;
    for (std::size_t c = 0; c < trend_channel_count; ++c) {
      float lo_v = std::numeric_limits<float>::quiet_NaN();
      float hi_v = lo_v;
      for (auto it = lo; it != hi; ++it) {
        const float v = it->values[c];
        if (std::isnan(v)) continue;
        lo_v = std::isnan(lo_v) ? v : std::min(lo_v, v);
        hi_v = std::isnan(hi_v) ? v : std::max(hi_v, v);
      }
      EXPECT_TRUE(same(p.min[c], lo_v)) << "channel " << c << " at " << p.time_ms;
      EXPECT_TRUE(same(p.max[c], hi_v)) << "channel " << c << " at " << p.time_ms;
    }
  }
  // Every bucket that holds samples in the span is there, whole.
  const auto first =
      std::lower_bound(samples.begin(), samples.end(), floor_to(from, view.width_ms), by_time);
  const auto last = std::lower_bound(samples.begin(), samples.end(),
                                     floor_to(to, view.width_ms) + view.width_ms, by_time);
  EXPECT_EQ(counted_in(view), static_cast<uint32_t>(last - first));
}

TEST(TrendStore, QueriesAreExactMinMaxEnvelopesOfTheSamples) {
  // 26 hours at 4 samples a second: the raw window and the 1 s level have both been trimmed.
  const std::vector<TrendSample> samples = make_samples(26 * hour_ms, 250, 7);
  TrendStore store;
  for (const TrendSample& s : samples) store.append(s);
  const int64_t end = samples.back().time_ms;

  struct Span {
    int64_t from, to;
    std::size_t max_points;
  };
  const Span spans[] = {
      {end - 60'000, end, 2000},             // 1 min: raw samples
      {end - 10 * 60'000, end, 2000},        // 10 min: 2400 samples, so buckets
      {end - hour_ms, end, 1500},            // 1 h
      {end - 8 * hour_ms, end, 2000},        // 8 h from the 1 s level
      {end - day_ms, end, 2000},             // 24 h
      {samples.front().time_ms, end, 3000},  // all: beyond the 1 s level's day
      {end - 3 * hour_ms - 12'345, end - 2 * hour_ms + 999, 700},  // a window in the past
      {end - 30'000, end - 29'000, 1},                             // one point asked
  };
  for (const Span& s : spans) {
    SCOPED_TRACE(testing::Message() << "span " << (s.to - s.from) << " ms");
    const TrendView view = store.query(s.from, s.to, s.max_points);
    EXPECT_LE(view.points.size(), s.max_points);
    EXPECT_FALSE(view.points.empty());
    expect_exact(view, samples, s.from, s.to);
  }
}

TEST(TrendStore, SizeStaysBoundedAndTheWholeHistoryIsStillCounted) {
  // One sample a second keeps the test quick; the levels' sizes do not depend on the rate.
  const std::vector<TrendSample> samples = make_samples(31 * day_ms, 1000, 3);
  TrendStore store;
  const std::size_t bytes_at_30_days = append_all(store, samples, start_ms + 30 * day_ms);
  // Past every level's keeping time only the 10-minute level grows: 144 buckets a day.
  EXPECT_LE(store.memory_bytes(), bytes_at_30_days + 150 * 64);
  EXPECT_LT(store.memory_bytes(), 20u * 1024 * 1024);
  EXPECT_EQ(store.sample_count(), samples.size());
  EXPECT_LE(store.oldest_time(), samples.front().time_ms);

  const TrendView all = store.query(store.oldest_time(), store.newest_time(), 2000);
  EXPECT_LE(all.points.size(), 2000u);
  EXPECT_EQ(counted_in(all), samples.size());
}

TEST(TrendStore, AFastStreamKeepsNoMoreRawSamplesThanTheRelaysRateAndTheRestInBuckets) {
  // 80 samples a second for two hours: as many raw samples as four a second would leave.
  const std::vector<TrendSample> samples = make_samples(2 * hour_ms, 12, 5);
  TrendStore store;
  const std::size_t bytes_after_ten_minutes = append_all(store, samples, start_ms + 10 * 60 * 1000);
  // From then on only the 1 s level grows, and by far less than the raw samples would.
  const std::size_t raw_for_the_rest = (samples.size() * 11 / 12) * sizeof(TrendSample);
  EXPECT_LT(store.memory_bytes() - bytes_after_ten_minutes, raw_for_the_rest / 5);

  const int64_t end = samples.back().time_ms;
  const TrendView latest = store.query(end - 60 * 1000, end, 100000);
  EXPECT_EQ(latest.width_ms, 0) << "the latest minute is still raw";
  const TrendView first = store.query(start_ms, start_ms + 60 * 1000, 100000);
  EXPECT_EQ(first.width_ms, 1000) << "the first minute comes from the 1 s level";
  EXPECT_EQ(counted_in(store.query(store.oldest_time(), end, 2000)), samples.size());
}

TEST(TrendStore, AClockSetBackKeepsTheStoreInOrder) {
  TrendStore store;
  store.append({start_ms + 10'000, {1, 1, 1, 1, 1}});
  store.append({start_ms, {5, 5, 5, 5, 5}});  // the wall clock jumped back ten seconds
  EXPECT_EQ(store.newest_time(), start_ms + 10'000);
  const TrendView view = store.query(start_ms, start_ms + 20'000, 100);
  ASSERT_EQ(view.points.size(), 2u);
  EXPECT_EQ(view.points[1].time_ms, start_ms + 10'000);
  EXPECT_EQ(view.points[1].max[0], 5);
  EXPECT_TRUE(store.query(start_ms + 30'000, start_ms, 100).points.empty());
}

// Ten minutes at one sample a second, then nothing for five minutes (the gap is marked when the
// link goes), then ten minutes more; the lines must break there at every resolution.
TEST(TrendStore, AMarkedGapBreaksTheLineAtEveryResolution) {
  TrendStore store;
  store.mark_gap(start_ms - 1000);  // before any data: nothing to break from
  const int64_t resume = start_ms + 15 * 60'000;
  for (int64_t t = start_ms; t < start_ms + 10 * 60'000; t += 1000) store.append({t, {1, 1, 1}});
  store.mark_gap(start_ms + 10 * 60'000 + 500);
  store.mark_gap(start_ms + 11 * 60'000);  // lost, then disconnected: still one gap
  for (int64_t t = resume; t < resume + 10 * 60'000; t += 1000) store.append({t, {2, 2, 2}});

  struct Case {
    int64_t from;
    int64_t to;
    std::size_t max_points;
  };
  for (const Case& c : {Case{start_ms, resume + 10 * 60'000, 5000},       // raw
                        Case{start_ms, resume + 10 * 60'000, 200},        // 10 s buckets
                        Case{start_ms - hour_ms, resume + hour_ms, 100},  // 2 min
                        Case{start_ms + 9 * 60'000, resume + 60'000, 5000}}) {
    const TrendView view = store.query(c.from, c.to, c.max_points);
    ASSERT_EQ(view.breaks.size(), 1u) << c.max_points << " width " << view.width_ms;
    const std::size_t b = view.breaks.front();
    ASSERT_GT(b, 0u);
    EXPECT_LE(view.points[b - 1].time_ms, start_ms + 10 * 60'000) << view.width_ms;
    EXPECT_EQ(view.points[b - 1].max[0], 1) << view.width_ms;
    EXPECT_GE(view.points[b].time_ms, start_ms + 10 * 60'000) << view.width_ms;
    EXPECT_EQ(view.points[b].min[0], 2) << view.width_ms;
  }
  // A span on one side of the gap is one line.
  EXPECT_TRUE(store.query(resume, resume + 60'000, 5000).breaks.empty());
  EXPECT_TRUE(store.query(start_ms, start_ms + 60'000, 5000).breaks.empty());
}

// Three seconds without data inside a minute: a break in raw samples, none in minute buckets,
// where the minute holds data on both sides of it.
TEST(TrendStore, AShortGapShowsOnlyWhereTheResolutionCanShowIt) {
  TrendStore store;
  const int64_t minute = start_ms - start_ms % 60'000;
  for (int64_t s = 0; s < 60; ++s) {
    if (s == 31) store.mark_gap(minute + 30'500);
    if (s < 31 || s >= 34) store.append({minute + s * 1000, {1, 1, 1}});
  }
  store.append({minute + 60'000, {1, 1, 1}});
  EXPECT_EQ(store.query(minute, minute + 60'000, 1000).breaks, std::vector<std::size_t>{31});
  const TrendView coarse = store.query(minute - 3 * hour_ms, minute + hour_ms, 10);
  ASSERT_GE(coarse.width_ms, 60'000);
  EXPECT_TRUE(coarse.breaks.empty());
}

TEST(TrendStore, AClockSetBackDoesNotHideAGap) {
  TrendStore store;
  store.append({start_ms + 10'000, {1, 1, 1}});
  store.mark_gap(start_ms + 5'000);             // the clock jumped back before the disconnect
  store.append({start_ms + 8'000, {2, 2, 2}});  // stored at the newest time
  store.append({start_ms + 12'000, {3, 3, 3}});
  const TrendView view = store.query(start_ms, start_ms + 20'000, 100);
  ASSERT_EQ(view.points.size(), 3u);
  EXPECT_EQ(view.breaks, std::vector<std::size_t>{2});
}

TEST(TrendStore, SampleOfAPacketScalesLikeTheMainPage) {
  StatusRecord r;
  r.ngr_current = 40;
  r.ngr_voltage = 50;
  r.ngr_change = -7;
  r.unit_byte = 0x05;  // DX-410
  r.port_a = 0x00;     // 100 K: multiplier 5
  WorkingSettings settings;
  TrendSample s = make_trend_sample(123, r, settings);
  EXPECT_EQ(s.time_ms, 123);
  EXPECT_EQ(s.values[0], 40);
  EXPECT_EQ(s.values[1], 50);
  EXPECT_EQ(s.values[2], -7);
  EXPECT_TRUE(std::isnan(s.values[3]));
  EXPECT_TRUE(std::isnan(s.values[4]));

  settings.ct_selected = true;
  settings.ct_series = 1;  // 30 A full scale
  settings.voltage_selected = true;
  settings.voltage = 7;  // 800 V
  s = make_trend_sample(123, r, settings);
  EXPECT_FLOAT_EQ(s.values[3], 12.0f);
  EXPECT_FLOAT_EQ(s.values[4], 2000.0f);
  // The variant comes from the unit byte: a DX-410HV uses list B (4000 V) and multiplier 1.
  r.unit_byte = 0x85;
  s = make_trend_sample(123, r, settings);
  EXPECT_FLOAT_EQ(s.values[4], 2000.0f);
  r.ngr_voltage = 10;
  s = make_trend_sample(123, r, settings);
  EXPECT_FLOAT_EQ(s.values[4], 400.0f);
}

}  // namespace
}  // namespace hxt
