/*
 * Tests parse_options by giving it argument lists and checking the ParseResult it returns. The
 * cases cover the defaults, variants and scenarios given by name or number, every option reaching
 * its field, the checks on --chunk-ms, the clamping of --rate, --help and --version stopping the
 * parse, and command lines that must be refused. Each test builds its own argument list, so no
 * state is shared between cases.
 */
#include "relay_sim/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hxt::relay_sim {
namespace {

// Puts a program name in front because parse_options starts reading at index 1. The c_str pointers
// point into args, which outlives the call, so argv stays valid until parse_options returns.
ParseResult parse(std::vector<std::string> args) {
  std::vector<const char*> argv{"hxt8120-relay-sim"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

// A count of -1 stands for no packet limit, the "forever" of the test name.
TEST(ParseOptions, DefaultsAreADx410AtFourPacketsASecondForever) {
  const ParseResult r = parse({});
  ASSERT_TRUE(r.error.empty());
  EXPECT_FALSE(r.help);
  EXPECT_EQ(r.options.scenario.unit_variant, 0);
  EXPECT_FALSE(r.options.scenario.model_flag);
  EXPECT_EQ(r.options.scenario.kind, ScenarioKind::steady);
  EXPECT_EQ(r.options.rate, 4.0);
  EXPECT_EQ(r.options.count, -1);
  EXPECT_TRUE(r.options.device.empty());
  EXPECT_FALSE(r.options.pace);
}

// Names map to numbers: dx410 is 0, dx410hv is 1 and dx410au is 2. Each case gives the variant and
// scenario it expects.
TEST(ParseOptions, ValuesByNameNumberAndEqualsSign) {
  struct Case {
    std::vector<std::string> args;
    int variant;
    ScenarioKind kind;
  };
  for (const Case& c : {
           Case{{"--variant", "1"}, 1, ScenarioKind::steady},
           Case{{"--variant", "dx410au"}, 2, ScenarioKind::steady},
           Case{
               {"--variant=dx410hv", "--scenario=variant-change"}, 1, ScenarioKind::variant_change},
           Case{{"--scenario", "cut", "--variant", "dx410"}, 0, ScenarioKind::cut},
           Case{{"--scenario", "trips"}, 0, ScenarioKind::trips},
           Case{{"--scenario", "silence"}, 0, ScenarioKind::silence},
           Case{{"--scenario", "garbage"}, 0, ScenarioKind::garbage},
       }) {
    const ParseResult r = parse(c.args);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // The first argument is streamed into the failure message so a failing case can be told apart
    // from the others.
    EXPECT_EQ(r.options.scenario.unit_variant, c.variant) << c.args[0];
    EXPECT_EQ(r.options.scenario.kind, c.kind) << c.args[0];
  }
}

// "--after=7" covers the inline form. The seed is the largest uint64_t, which shows parse_unsigned
// takes the full 64-bit range.
TEST(ParseOptions, EveryOptionReachesItsField) {
  const ParseResult r =
      parse({"--mrx", "--firmware", "31", "--rate", "0.5", "--pace", "--after=7",
             "--silence-seconds", "1.25", "--seed", "18446744073709551615", "--count", "12",
             "--device", "/dev/ttyUSB3", "--stats", "--print-packets"});
  ASSERT_TRUE(r.error.empty()) << r.error;
  const Options& o = r.options;
  EXPECT_TRUE(o.scenario.model_flag);
  EXPECT_EQ(o.scenario.firmware_version, 31);
  EXPECT_EQ(o.rate, 0.5);
  EXPECT_TRUE(o.pace);
  EXPECT_EQ(o.scenario.every, 7);
  EXPECT_EQ(o.scenario.silence_seconds, 1.25);
  EXPECT_EQ(o.scenario.seed, 18446744073709551615ULL);
  EXPECT_EQ(o.count, 12);
  EXPECT_EQ(o.device, "/dev/ttyUSB3");
  EXPECT_TRUE(o.stats);
  EXPECT_TRUE(o.print_packets);
  // There are no warnings because a rate of 0.5 is under the line rate.
  EXPECT_TRUE(r.warnings.empty());
}

TEST(ParseOptions, AChunkedDeliveryIsPacedAndTakesWholeMilliseconds) {
  const ParseResult r = parse({"--chunk-ms", "16"});
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.options.chunk_ms, 16);
  EXPECT_TRUE(r.options.pace);
  EXPECT_EQ(parse({}).options.chunk_ms, 0);
  // "0" and "1001" fall outside 1 to 1000, "2.5" and "x" are not whole integers, and "" is empty.
  // Each one must give the same message, which quotes the text as given.
  for (const char* bad : {"0", "1001", "2.5", "x", ""}) {
    EXPECT_EQ(parse({"--chunk-ms", bad}).error,
              "--chunk-ms must be a whole number of milliseconds from 1 to 1000, not '" +
                  std::string(bad) + "'")
        << bad;
  }
}

// Only rates strictly above 160 produce a warning. "160" passes silently, while "160.5" and "1000"
// are set to 160 and each adds a warning.
TEST(ParseOptions, RateAboveTheLineIsClampedWithAWarning) {
  for (const char* rate : {"160", "160.5", "1000"}) {
    const ParseResult r = parse({"--rate", rate});
    ASSERT_TRUE(r.error.empty());
    EXPECT_EQ(r.options.rate, 160.0) << rate;
    EXPECT_EQ(r.warnings.empty(), std::string(rate) == "160") << rate;
  }
}

// The parse returns as soon as it sees help or version, so "--bogus" after them is never checked.
// "--version=2" records "takes no value" instead, so version stays false.
TEST(ParseOptions, HelpAndVersionWinOverWhatFollows) {
  EXPECT_TRUE(parse({"--help", "--bogus"}).help);
  EXPECT_TRUE(parse({"--rate", "9", "-h"}).help);
  EXPECT_TRUE(parse({"--version", "--bogus"}).version);
  EXPECT_FALSE(parse({"--version=2"}).version);
}

TEST(ParseOptions, BadCommandLinesAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"extra"},
      {"--variant", "3"},
      {"--variant", "dx411"},
      {"--variant"},
      {"--firmware", "32"},
      {"--firmware", "-1"},
      {"--firmware", "7x"},
      {"--rate", "0"},
      {"--rate", "-4"},
      {"--rate", "fast"},
      {"--rate", "inf"},
      {"--rate="},
      {"--count", "0"},
      {"--count", "1.5"},
      {"--after", "0"},
      {"--scenario", "storm"},
      {"--silence-seconds", "-1"},
      {"--seed", "-3"},
      {"--device", ""},
      {"--mrx=1"},
      {"--stats=yes"},
      {"--version=2"},
  };
  for (const auto& args : bad) {
    const ParseResult r = parse(args);
    // The ternary guards the one-element cases, which have no second argument to print.
    EXPECT_FALSE(r.error.empty()) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_FALSE(r.help);
  }
}

}  // namespace
}  // namespace hxt::relay_sim
