// hxt8120-relay-sim: stands in for an NGR monitor relay on a pseudo-terminal or a serial device.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "relay_sim/options.h"
#include "relay_sim/output.h"
#include "relay_sim/simulator.h"
#include "relay_sim/stop_signal.h"

int main(int argc, char** argv) {
  namespace rs = hxt::relay_sim;
  const rs::ParseResult parsed = rs::parse_options(argc, argv);
  // Help and version exit with status 0 before any other check. parse_options sets them only when
  // no error was recorded.
  if (parsed.help) {
    std::fputs(rs::usage_text().c_str(), stdout);
    return 0;
  }
  if (parsed.version) {
    std::fputs(rs::version_text().c_str(), stdout);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "hxt8120-relay-sim: %s\nTry 'hxt8120-relay-sim --help'.\n",
                 parsed.error.c_str());
    // Status 2 marks a command line that cannot be used. A failure while running gives status 1
    // below.
    return 2;
  }
  // Warnings do not stop the run; for example, a clamped rate goes ahead at 160.
  for (const std::string& warning : parsed.warnings) {
    std::fprintf(stderr, "hxt8120-relay-sim: warning: %s\n", warning.c_str());
  }
  const rs::Options& options = parsed.options;
  // A misspelt device is a command-line mistake, told apart from a device that fails to open.
  struct stat device_status;
  // stat only checks that the path exists. A device that exists but fails to open throws inside
  // the try below and gives status 1.
  if (!options.device.empty() && ::stat(options.device.c_str(), &device_status) != 0) {
    std::fprintf(stderr, "hxt8120-relay-sim: --device %s: %s\n", options.device.c_str(),
                 std::strerror(errno));
    return 2;
  }

  rs::install_stop_signals();
  rs::SendStats stats;
  int status = 0;
  try {
    const std::unique_ptr<rs::Output> output = options.device.empty()
                                                   ? rs::Output::open_pty()
                                                   : rs::Output::open_serial(options.device);
    // The path is the first line on stdout and is flushed at once. When stdout is a pipe it is
    // fully buffered, so without the flush a reader waiting for the path might not get it.
    std::printf("%s\n", output->path().c_str());
    std::fflush(stdout);
    rs::run_simulator(options, *output, stats);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hxt8120-relay-sim: %s\n", e.what());
    status = 1;
  }
  // stats lives outside the try, so the summary is printed even when the output failed.
  if (options.stats) std::fprintf(stderr, "%s\n", rs::format_stats(stats).c_str());
  return status;
}
