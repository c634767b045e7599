#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "relay_sim/scenario.h"

namespace hxt::relay_sim {

// How the simulator was asked to run.
struct Options {
  ScenarioConfig scenario;
  double rate = 4.0;   // packets per second
  bool pace = false;   // bytes at line speed instead of one write per packet
  int chunk_ms = 0;    // paced bytes delivered every chunk_ms, as a USB adapter does; 0: each
                       // byte at its time
  int64_t count = -1;  // whole packets to send; -1 runs until a signal
  std::string device;  // empty: a new pseudo-terminal
  bool stats = false;
  bool print_packets = false;
};

struct ParseResult {
  Options options;
  bool help = false;
  bool version = false;
  std::string error;                  // set when the command line cannot be used
  std::vector<std::string> warnings;  // usable, but something was changed
};

ParseResult parse_options(int argc, const char* const* argv);

std::string usage_text();

// "hxt8120-relay-sim <version>", the version being the product's.
std::string version_text();

}  // namespace hxt::relay_sim
