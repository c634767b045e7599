// Trends and events in the core: the per-packet cost of event detection plus a trend sample,
// the memory of a month of samples, and loading a day's datalog back.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "datalog/datalog_format.h"
#include "display/value_tables.h"
#include "events/datalog_reader.h"
#include "events/event_detector.h"
#include "events/trend_store.h"

#include "alloc_counter.h"

namespace {

using hxt::StatusRecord;

constexpr int64_t start_ms = 1'780'000'000'000;
constexpr int64_t period_ms = 250;  // 4 packets a second

StatusRecord packet_record(int64_t i) {
  StatusRecord r;
  r.unit_byte = 0x05;
  r.port_h = 0x28;
  r.ngr_current = static_cast<int32_t>(i % 97);
  r.ngr_voltage = static_cast<int32_t>(i % 13);
  r.ngr_change = static_cast<int32_t>(i % 29) - 14;
  // A trip set and cleared every 2000 packets: events are rare on a real line.
  r.trip_status = (i / 1000) % 2 == 1 ? 0x01 : 0x00;
  return r;
}

// What the monitor does for each accepted packet: detect events and append a trend sample.
void BM_PacketEventsAndSample(benchmark::State& state) {
  hxt::WorkingSettings settings;
  settings.ct_selected = true;
  settings.voltage_selected = true;
  hxt::EventDetector detector;
  hxt::TrendStore store;
  std::vector<hxt::Event> events;
  events.reserve(1 << 16);
  int64_t i = 0;
  const long allocations_before = allocation_count();
  for (auto _ : state) {
    const StatusRecord r = packet_record(i);
    const int64_t t = start_ms + i * period_ms;
    detector.packet(t, r, events);
    store.append(hxt::make_trend_sample(t, r, settings));
    ++i;
    if (events.size() > 60000) events.clear();
  }
  state.counters["events"] = static_cast<double>(events.size());
  state.counters["allocs/packet"] =
      benchmark::Counter(static_cast<double>(allocation_count() - allocations_before),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PacketEventsAndSample);

// A month at 4 packets a second: bytes held by the store, by its own count and by the heap.
void BM_Memory30Days(benchmark::State& state) {
  for (auto _ : state) {
    const std::size_t heap_before = mallinfo2().uordblks;
    auto* store = new hxt::TrendStore;
    hxt::WorkingSettings settings;
    const int64_t packets = 30LL * 24 * 3600 * 1000 / period_ms;
    for (int64_t i = 0; i < packets; ++i) {
      store->append(hxt::make_trend_sample(start_ms + i * period_ms, packet_record(i), settings));
    }
    const std::size_t heap_after = mallinfo2().uordblks;
    state.counters["samples"] = static_cast<double>(packets);
    state.counters["store_MB"] = static_cast<double>(store->memory_bytes()) / 1e6;
    state.counters["heap_MB"] = static_cast<double>(heap_after - heap_before) / 1e6;
    const hxt::TrendView all = store->query(store->oldest_time(), store->newest_time(), 2000);
    state.counters["all_points"] = static_cast<double>(all.points.size());
    delete store;
  }
}
BENCHMARK(BM_Memory30Days)->Iterations(1)->Unit(benchmark::kMillisecond);

// Query of the 24-hour view of a month-long store (what a redraw asks of the core).
void BM_Query24h(benchmark::State& state) {
  hxt::TrendStore store;
  hxt::WorkingSettings settings;
  const int64_t packets = 2LL * 24 * 3600 * 1000 / period_ms;
  for (int64_t i = 0; i < packets; ++i) {
    store.append(hxt::make_trend_sample(start_ms + i * period_ms, packet_record(i), settings));
  }
  for (auto _ : state) {
    auto view = store.query(store.newest_time() - 24 * 3600 * 1000, store.newest_time(), 2000);
    benchmark::DoNotOptimize(view.points.data());
  }
}
BENCHMARK(BM_Query24h)->Unit(benchmark::kMicrosecond);

// A day's datalog at 4 lines a second, every group, written by the program's own formatting.
void BM_LoadDatalog24h(benchmark::State& state) {
  char dir_template[] = "/tmp/hxt-bench-XXXXXX";
  const char* dir = ::mkdtemp(dir_template);
  if (dir == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  hxt::WorkingSettings settings;
  std::string name;
  hxt::format_datalog_file_name(name, std::string(dir) + "/HXT8120", 8, 25);
  {
    std::string text;
    hxt::append_datalog_header(text, settings, 0, "DX-410", "Firmware Version: 5");
    for (int64_t i = 0; i < 345'600; ++i) {
      StatusRecord r = packet_record(i);
      hxt::convert_record(r, settings);
      const int64_t s = i / 4;
      hxt::append_datalog_line(
          text, settings, r,
          hxt::LocalDateTime{8, 25, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                             static_cast<int>(s % 60)});
    }
    std::ofstream(name, std::ios::binary) << text;
  }
  for (auto _ : state) {
    const hxt::DatalogLoad load = hxt::read_datalog_file(name, 2026);
    state.counters["lines"] = static_cast<double>(load.files[0].lines);
    state.counters["events"] = static_cast<double>(load.events.size());
  }
  std::remove(name.c_str());
  ::rmdir(dir);
}
BENCHMARK(BM_LoadDatalog24h)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
