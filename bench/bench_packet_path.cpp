// Cost of one relay packet on its way through the core: 24 bytes into the assembler, the
// packet decoded into the status record, every display text converted, and a datalog line
// (all groups) formatted in memory. Also counts heap allocations per packet in the decode and
// conversion steps, which must be zero.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "datalog/datalog_format.h"
#include "display/value_tables.h"
#include "link/com_data_packet.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

#include "alloc_counter.h"

namespace {

using hxt::StatusRecord;
using hxt::WorkingSettings;

std::array<uint8_t, hxt::packet_size> sample_packet(int i) {
  return {0, 1, 2, 0x00, static_cast<uint8_t>(250), static_cast<uint8_t>(i & 0x7F), 3, 0xFF,
          0xFE, 0x05, 0x42, 0, 1, 2, 3, 4, 5, 6, 0x1A, 0, 0x80, 0x21, 0x05};
}

WorkingSettings logging_settings() {
  WorkingSettings s;
  s.datalog_enable = true;
  s.save_rate = 1;
  s.ct_selected = true;
  s.voltage_selected = true;
  s.ct_series = 2;
  s.voltage = 7;
  return s;
}

void BM_PacketPath(benchmark::State& state) {
  hxt::TComDataPacket assembler;
  StatusRecord record;
  WorkingSettings settings = logging_settings();
  std::string line;
  line.reserve(512);
  const hxt::LocalDateTime now{8, 25, 14, 3, 27};
  long delivered = 0;
  assembler.SetOnPacket([&](hxt::TComDataPacket&, const std::string& packet) {
    hxt::decode_packet(reinterpret_cast<const uint8_t*>(packet.data()), record);
    const hxt::UnitIdentity id = hxt::decode_unit_byte(record.unit_byte);
    record.unit_variant = id.unit_variant;
    record.model_flag = id.model_flag;
    record.firmware_version = id.firmware_version;
    hxt::convert_record(record, settings);
    line.clear();
    hxt::append_datalog_line(line, settings, record, now);
    ++delivered;
  });
  assembler.SetSize(hxt::packet_size);
  const auto bytes = sample_packet(12);
  for (auto _ : state) {
    assembler.AppendReceived(reinterpret_cast<const char*>(bytes.data()), hxt::packet_size);
    benchmark::DoNotOptimize(line.data());
  }
  if (delivered != static_cast<long>(state.iterations())) state.SkipWithError("packets lost");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PacketPath);

// Decode and table lookup alone, with the allocations they make per packet.
void BM_DecodeAndConvert(benchmark::State& state) {
  StatusRecord record;
  WorkingSettings settings = logging_settings();
  const auto bytes = sample_packet(40);
  const long before = allocation_count();
  for (auto _ : state) {
    hxt::decode_packet(bytes.data(), record);
    record.unit_variant = hxt::decode_unit_byte(record.unit_byte).unit_variant;
    hxt::convert_record(record, settings);
    benchmark::DoNotOptimize(record);
  }
  state.counters["allocs_per_packet"] =
      static_cast<double>(allocation_count() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodeAndConvert);

}  // namespace

BENCHMARK_MAIN();
