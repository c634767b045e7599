/*
 * Turns the simulator's command line into Options, an error message, or a request for help or
 * version, and supplies the help and version texts. parse_options walks argv once. It splits
 * "--name=value", sends each option to a small parser that checks the whole text and its range,
 * and stops at the first problem with a message for main to print. Options not given keep their
 * defaults, and a repeated option overwrites the earlier one. After the walk, a rate above
 * line_packets_per_second is lowered, with a warning.
 */
#include "relay_sim/options.h"

#include "app/product.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace hxt::relay_sim {

namespace {

// Accepts only a whole decimal integer from lo to hi. from_chars allows a leading '-' but not '+'
// or spaces, and ptr != end rejects trailing text: "7x" stops at 'x' and "1.5" stops at '.'. "32"
// against hi 31 fails the range check, and a number too large for int64_t sets ec to out of range.
std::optional<int64_t> parse_integer(std::string_view text, int64_t lo, int64_t hi) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi) {
    return std::nullopt;
  }
  return value;
}

// "-3" is rejected because from_chars for an unsigned type takes no sign. "18446744073709551615"
// is the largest value accepted, and one more sets ec to out of range.
std::optional<uint64_t> parse_unsigned(std::string_view text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Takes std::string because strtod needs a NUL-terminated string. The empty check must come first:
// strtod on "" returns 0 with end at the terminator, which would pass. *end != '\0' rejects
// trailing text ("fast" leaves end at its start), and isfinite rejects "inf" and "nan". Checks on
// the sign are left to the callers.
std::optional<double> parse_decimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Each variant is accepted by number or by name. Anything else, such as "3" or "dx411", gives
// nullopt.
std::optional<int> parse_variant(std::string_view text) {
  if (text == "0" || text == "dx410") return 0;
  if (text == "1" || text == "dx410hv") return 1;
  if (text == "2" || text == "dx410au") return 2;
  return std::nullopt;
}

// Names must match exactly, including case.
std::optional<ScenarioKind> parse_scenario(std::string_view text) {
  if (text == "steady") return ScenarioKind::steady;
  if (text == "trips") return ScenarioKind::trips;
  if (text == "variant-change") return ScenarioKind::variant_change;
  if (text == "silence") return ScenarioKind::silence;
  if (text == "garbage") return ScenarioKind::garbage;
  if (text == "cut") return ScenarioKind::cut;
  return std::nullopt;
}

// to_string prints six decimals, so the zeros and then a bare dot are trimmed. 160.5 gives
// "160.500000", which becomes "160.5". 160 gives "160.000000", then "160.", then "160".
std::string format_rate(double rate) {
  std::string text = std::to_string(rate);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

ParseResult parse_options(int argc, const char* const* argv) {
  ParseResult result;
  Options& o = result.options;
  // Stores the message and returns result so that each check can be written as return fail(...).
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inline_value;
    // Only arguments starting with "--" are split, at the first '=', so "-h" and bare words are
    // never split. "--device=/a=b" gives the name "--device" and the value "/a=b", and "--rate="
    // gives an empty value.
    if (arg.rfind("--", 0) == 0) {
      if (auto eq = arg.find('='); eq != std::string::npos) {
        inline_value = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    // An inline value on a flag records an error but still returns true, so the branch counts as
    // handled. The help and version checks, or the check at the end of the loop, then return that
    // error.
    auto is_flag = [&](std::string_view name) {
      if (arg != name) return false;
      if (inline_value) result.error = arg + " takes no value";
      return true;
    };
    // The value of an option that needs one, from "--name=value" or the next argument.
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      // ++i consumes the next argument so the loop does not read it as an option. It is taken even
      // if it starts with "--": "--device --stats" sets device to "--stats".
      if (i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };

    // Returning here leaves every later argument unchecked. Earlier ones were checked, so "--bogus
    // --help" is an error, and "--help=1" returns its error with help left false.
    if (arg == "-h" || is_flag("--help")) {
      if (!result.error.empty()) return result;
      result.help = true;
      return result;
    }
    if (is_flag("--version")) {
      if (!result.error.empty()) return result;
      result.version = true;
      return result;
    }
    if (is_flag("--mrx")) {
      o.scenario.model_flag = true;
    } else if (is_flag("--pace")) {
      o.pace = true;
    } else if (is_flag("--stats")) {
      o.stats = true;
    } else if (is_flag("--print-packets")) {
      o.print_packets = true;
    } else if (arg == "--variant" || arg == "--firmware" || arg == "--rate" ||
               arg == "--scenario" || arg == "--after" || arg == "--silence-seconds" ||
               arg == "--seed" || arg == "--count" || arg == "--device" || arg == "--chunk-ms") {
      const std::optional<std::string> v = value();
      // No value is found only when the option is the last argument and has no '='.
      if (!v) return fail(arg + " needs a value");
      if (arg == "--variant") {
        auto variant = parse_variant(*v);
        if (!variant)
          return fail("--variant must be 0, 1, 2, dx410, dx410hv or dx410au, not '" + *v + "'");
        o.scenario.unit_variant = *variant;
      } else if (arg == "--firmware") {
        auto firmware = parse_integer(*v, 0, 31);
        if (!firmware)
          return fail("--firmware must be a whole number from 0 to 31, not '" + *v + "'");
        o.scenario.firmware_version = static_cast<int>(*firmware);
      } else if (arg == "--rate") {
        auto rate = parse_decimal(*v);
        // Only the lower bound is checked here. Rates above the line rate are cut after the loop.
        if (!rate || *rate <= 0)
          return fail("--rate must be a number of packets per second above 0, not '" + *v + "'");
        o.rate = *rate;
      } else if (arg == "--scenario") {
        auto kind = parse_scenario(*v);
        if (!kind) {
          return fail(
              "--scenario must be steady, trips, variant-change, silence, garbage or cut, not '" +
              *v + "'");
        }
        o.scenario.kind = *kind;
      } else if (arg == "--after") {
        // --after accepts values from 1 up to INT64_MAX / 4.
        auto after = parse_integer(*v, 1, INT64_MAX / 4);
        if (!after)
          return fail("--after must be a whole number of packets from 1, not '" + *v + "'");
        o.scenario.every = *after;
      } else if (arg == "--silence-seconds") {
        auto seconds = parse_decimal(*v);
        // Zero seconds is allowed, and 86400 is the largest value accepted.
        if (!seconds || *seconds < 0 || *seconds > 86400) {
          return fail("--silence-seconds must be a number of seconds from 0 to 86400, not '" + *v +
                      "'");
        }
        o.scenario.silence_seconds = *seconds;
      } else if (arg == "--seed") {
        auto seed = parse_unsigned(*v);
        if (!seed) return fail("--seed must be a whole number from 0, not '" + *v + "'");
        o.scenario.seed = *seed;
      } else if (arg == "--chunk-ms") {
        auto chunk = parse_integer(*v, 1, 1000);
        if (!chunk) {
          return fail("--chunk-ms must be a whole number of milliseconds from 1 to 1000, not '" +
                      *v + "'");
        }
        o.chunk_ms = static_cast<int>(*chunk);
        // A chunk size implies pacing, so "--chunk-ms 16" on its own also turns pace on.
        o.pace = true;
      } else if (arg == "--count") {
        // Values start at 1. Without --count, Options keeps -1, the default the tests check.
        auto count = parse_integer(*v, 1, INT64_MAX);
        if (!count)
          return fail("--count must be a whole number of packets from 1, not '" + *v + "'");
        o.count = *count;
      } else {
        // Every other name in the list is handled above, so this branch is --device. An empty path
        // from "--device=" or an empty next argument is refused.
        if (v->empty()) return fail("--device needs a path");
        o.device = *v;
      }
    } else {
      // Any other argument fails, including a bare word such as "extra". The message quotes
      // argv[i] unsplit, so "--bogus=1" appears whole.
      return fail("unknown option '" + std::string(argv[i]) + "'");
    }
    // Returns the error that is_flag recorded for a flag given a value, such as "--mrx=1".
    if (!result.error.empty()) return result;
  }

  // The comparison is strict, so 160 passes silently. A rate of 160.5 becomes 160 with the warning
  // "--rate 160.5 is more than the line carries; using 160 packets per second". Because this runs
  // after the loop, it applies to the last --rate given.
  if (o.rate > line_packets_per_second) {
    result.warnings.push_back("--rate " + format_rate(o.rate) +
                              " is more than the line carries; using " +
                              format_rate(line_packets_per_second) + " packets per second");
    o.rate = line_packets_per_second;
  }
  return result;
}

// Printed as is by main for --help. It states the ranges and defaults that parse_options enforces,
// so a changed range needs changing in both places.
std::string usage_text() {
  return R"(Usage: hxt8120-relay-sim [OPTION]...
Stands in for a DX-410 / MRX-7410 NGR monitor relay: writes its 24-byte status packets to a
new pseudo-terminal, or to a serial device at 38400 baud 8N1. The first line on stdout is the
path the packets go to (such as /dev/pts/5); give it to the monitor as its port. Runs until
SIGINT or SIGTERM (exit status 0) or until --count packets are sent.

Unit:
  --variant V            unit variant: 0 or dx410 (default), 1 or dx410hv, 2 or dx410au
  --mrx                  set the model flag: the unit names itself MRX-7410
  --firmware N           firmware version, 0 to 31 (default 7)

Timing:
  --rate R               packets per second, above 0; decimals allowed (default 4: one every
                         250 ms). 160 is the full line rate (a packet takes 6.25 ms at 38400
                         baud) and leaves no idle gap; higher rates are cut to 160 with a warning
  --pace                 write one byte at a time at 38400-baud timing (about 0.26 ms a byte)
                         instead of each packet in one write
  --chunk-ms N           pace the bytes, but deliver them as a USB serial adapter with an
                         N ms latency timer does: every N ms (1 to 1000), whatever has come
                         off the line since, in one write
  --count N              stop after N whole packets (cut packets and garbage not counted);
                         before exiting, wait until the reader has taken every byte (closing
                         a pseudo-terminal throws away what is unread), giving up after 5 s
                         in which nothing was taken

What is sent:
  --scenario S           steady (default): metered values drift slowly, settings stay put
                         trips: one flag bit at a time through trip status, set-point status,
                           port A, port G and port H (40 packets a round); setting codes
                           walk through 0-10
                         variant-change: the unit variant moves on (0, 1, 2, 0, ...) every
                           --after packets, starting at --variant
                         silence: after every --after packets, nothing for --silence-seconds
                         garbage: after every --after-th packet, 1-16 random bytes, half a
                           period later, on their own
                         cut: after every --after whole packets, one cut short to 1-23 bytes,
                           followed by the idle rest of its period
  --after N              packets between the scenario's events (default 20)
  --silence-seconds S    length of each silence of the silence scenario (default 5)
  --seed N               seed of the random bytes and lengths of garbage and cut (default
                         8120); the same seed gives the same bytes

Where to:
  --device PATH          write to this serial device, set raw 38400 8N1 with no flow
                         control, instead of a new pseudo-terminal

Reports:
  --stats                at exit, print one line on stderr:
                         "relay-sim stats: packets_sent=N packets_dropped=N cut_packets=N
                         garbage_bytes=N bytes_written=N"; a packet is dropped when nobody
                         reads and the line's buffer is full
  --print-packets        hex dump of everything written, on stderr, one line each:
                         "packet N: 03 05 ..." (N counts whole packets from 1),
                         "cut packet: ...", "garbage: ..."
  -h, --help             show this text and exit
      --version          show the version and exit

Exit status: 0 when stopped by a signal or after --count packets, 1 when the output failed,
2 for a command line that cannot be used (including a --device that does not exist).

Options take their value as the next argument or after "=" (--rate=160).

Examples:
  hxt8120-relay-sim                                   DX-410, 4 packets a second, forever
  hxt8120-relay-sim --variant dx410hv --firmware 12   a DX-410HV with firmware 12
  hxt8120-relay-sim --mrx --scenario trips            an MRX-7410 walking through its flags
  hxt8120-relay-sim --rate 160 --pace --stats         full line rate, paced, with a count
  hxt8120-relay-sim --rate 80 --chunk-ms 16           paced, through a 16 ms latency timer
  hxt8120-relay-sim --scenario silence --after 40 --silence-seconds 35
                                                      10 s of packets, then 35 s of silence
  hxt8120-relay-sim --scenario cut --after 5 --count 50 --print-packets
  hxt8120-relay-sim --device /dev/ttyUSB0             a real serial line
)";
}

std::string version_text() {
  // Ends with a newline because main writes it with fputs, which adds none.
  return std::string("hxt8120-relay-sim ") + product::version + "\n";
}

}  // namespace hxt::relay_sim
