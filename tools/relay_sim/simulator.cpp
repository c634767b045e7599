/*
 * Drives one run. For each period index it takes the scenario's slot, waits for the rhythm's due
 * time, sends the packet through the transmitter and updates the stats, then sends any garbage
 * half a period later. The loop ends when the count of whole packets is reached or when a wait is
 * cut short by a stop request. Only a reached count waits for the queue to drain.
 */
#include "relay_sim/simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "relay_sim/relay_packet.h"
#include "relay_sim/rhythm.h"
#include "relay_sim/scenario.h"
#include "relay_sim/transmitter.h"

namespace hxt::relay_sim {

namespace {

constexpr int64_t linger_patience_ns = 5'000'000'000;

void print_bytes(const std::string& label, std::string_view bytes, SendResult result) {
  std::string line = label + ":";
  char hex[4];
  for (unsigned char c : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", c);
    line += hex;
  }
  if (result == SendResult::dropped) line += " (dropped)";
  if (result == SendResult::partial) line += " (only partly sent)";
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

std::string format_stats(const SendStats& s) {
  return "relay-sim stats: packets_sent=" + std::to_string(s.packets_sent) +
         " packets_dropped=" + std::to_string(s.packets_dropped) +
         " cut_packets=" + std::to_string(s.cut_packets) +
         " garbage_bytes=" + std::to_string(s.garbage_bytes) +
         " bytes_written=" + std::to_string(s.bytes_written);
}

void run_simulator(const Options& options, Output& output, SendStats& stats) {
  const Scenario scenario(options.scenario);
  // chunk_ms is turned into nanoseconds; 0 leaves pacing byte by byte.
  Transmitter tx(output, options.pace, options.chunk_ms * int64_t{1'000'000});
  // Example: rate 4 gives a period of 250,000,000 ns.
  const int64_t period = std::llround(1e9 / options.rate);
  Rhythm rhythm(period, Transmitter::line_time_ns(relay_packet_size), now_ns());
  int64_t packets = 0;
  bool count_reached = false;

  for (int64_t index = 0; !count_reached; ++index) {
    const Slot slot = scenario.slot(index);
    if (!tx.wait_until(rhythm.next(std::llround(slot.pause_before_seconds * 1e9)))) break;
    // Lateness of more than a period moves the due time to now, so the send deadline of due +
    // period is measured from when the packet really starts.
    const int64_t due = rhythm.start(now_ns());

    // Giving up at due + period keeps one slow reader from delaying the next slot by more than a
    // period. due anchors chunked pacing to the scheduled start.
    const SendResult result = tx.send(slot.bytes, due + period, due);
    // Through a latency timer the last chunk goes out up to a tick after its bytes' line time.
    rhythm.ended(now_ns() - options.chunk_ms * int64_t{1'000'000});
    stats.bytes_written = tx.bytes_written();
    if (slot.cut) {
      // Cut packets never count toward --count, so a cut run also sends cut packets on top of the
      // counted ones.
      if (result != SendResult::dropped) ++stats.cut_packets;
    } else {
      // A partial send is counted as dropped.
      ++(result == SendResult::complete ? stats.packets_sent : stats.packets_dropped);
      ++packets;
      count_reached = options.count >= 0 && packets >= options.count;
    }
    if (options.print_packets) {
      print_bytes(slot.cut ? "cut packet" : "packet " + std::to_string(packets), slot.bytes,
                  result);
    }

    // No garbage is sent after the last counted packet.
    if (!slot.garbage.empty() && !count_reached) {
      if (!tx.wait_until(due + period / 2)) break;
      const int64_t before = tx.bytes_written();
      const SendResult garbage_result = tx.send(slot.garbage, due + period);
      stats.bytes_written = tx.bytes_written();
      // Only bytes actually written are counted, so a partial garbage send adds less than its
      // length.
      stats.garbage_bytes += tx.bytes_written() - before;
      if (options.print_packets) {
        print_bytes("garbage", slot.garbage, garbage_result);
      }
    }
  }

  if (count_reached) tx.linger(linger_patience_ns);
}

}  // namespace hxt::relay_sim
