#pragma once

#include <cstdint>
#include <string>

#include "relay_sim/options.h"
#include "relay_sim/output.h"

namespace hxt::relay_sim {

// What went on the line, for --stats: tests and benchmarks compare it with what arrived.
struct SendStats {
  int64_t packets_sent = 0;     // whole packets written completely
  int64_t packets_dropped = 0;  // whole packets the line did not take, or took only in part
  int64_t cut_packets = 0;      // packets deliberately cut short (the cut scenario)
  int64_t garbage_bytes = 0;    // garbage bytes written (the garbage scenario)
  int64_t bytes_written = 0;    // every byte written
};

std::string format_stats(const SendStats& stats);

// Runs the scenario on the line until --count packets are done or a stop is requested.
// Throws std::system_error when the line fails; `stats` then tells what was sent before.
void run_simulator(const Options& options, Output& output, SendStats& stats);

}  // namespace hxt::relay_sim
