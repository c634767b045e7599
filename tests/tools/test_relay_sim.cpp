// The simulator as a program: started as a child, read through its pseudo-terminal (or a
// device given to it), and checked with the program's own decoder.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/status_record.h"

// The test's own environment, passed unchanged to the spawned simulator.
extern char** environ;

namespace hxt {
namespace {

using Clock = std::chrono::steady_clock;

// The guards below only keep a broken simulator from hanging the test; nothing is timed.
constexpr auto guard = std::chrono::seconds(10);

// The simulator started as a child process, its stdout on a pipe and its stderr in a file.
class SimProcess {
 public:
  // Each object spawns one simulator. The test reads its stdout through the pipe, and its stderr
  // by rereading the file, which grows while the child runs.
  explicit SimProcess(const std::vector<std::string>& args) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "relay_sim_stderr_XXXXXX").string();
    // mkstemp creates the file and fixes its name; the descriptor is closed because the child
    // opens the path itself as fd 2.
    const int err_fd = mkstemp(pattern.data());
    if (err_fd < 0) throw std::runtime_error("mkstemp");
    close(err_fd);
    stderr_path_ = pattern;

    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child. Only the copy that dup2 puts on fd 1 lacks
    // the flag, so that is the only end left open in the simulator.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // O_TRUNC without O_CREAT works because mkstemp has already created the file.
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // The child starts with no signals blocked and these four at their default action, whatever
    // the test process set. The stop-signal test therefore sees the simulator's own handling.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> all{HXT_RELAY_SIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into all, which must stay alive until posix_spawn returns.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number instead of setting errno. Both spawn objects are
    // destroyed before that number is checked.
    const int error = posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must close its write end, or reads on out[0] would never see end of file after
    // the child exits.
    close(out[1]);
    stdout_ = out[0];
    if (error != 0) throw std::runtime_error("posix_spawn");
  }

  // Kills and reaps a child still known to be running. wait_exit sets pid_ to -1 once it has
  // reaped the child, and then the kill is skipped.
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
    std::filesystem::remove(stderr_path_);
  }

  // The first line the simulator prints: the path it writes to.
  std::string first_line() {
    std::string line;
    char c;
    // Reads one byte at a time so nothing after the newline is taken from the pipe. Returns what
    // it has if the pipe ends or stays quiet for the guard.
    while (read_stdout(&c)) {
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  std::string rest_of_stdout() {
    std::string text;
    char c;
    while (read_stdout(&c)) text += c;
    return text;
  }

  // The exit status, 128 + the signal that killed it, or -1 when it is still running.
  int wait_exit() {
    const auto end = Clock::now() + guard;
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        // For example, a child killed by SIGKILL (9) gives 137, and a child calling exit(2) gives
        // 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reached after 10 s of polling every 5 ms.
    return -1;
  }

  std::string stderr_text() const {
    std::ifstream in(stderr_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Waits until the simulator's stderr holds `needle`.
  bool wait_for_stderr(const std::string& needle) const {
    const auto end = Clock::now() + guard;
    while (Clock::now() < end) {
      // Rereads the whole file every 5 ms until the text appears or the guard passes.
      if (stderr_text().find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void send_signal(int sig) const { kill(pid_, sig); }

 private:
  bool read_stdout(char* c) {
    pollfd p{stdout_, POLLIN, 0};
    // Waits up to the 10 s guard for a byte. A timeout, a poll error, or end of file (read
    // returning 0) each end the caller's loop.
    if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(guard).count())) <= 0) {
      return false;
    }
    return read(stdout_, c, 1) == 1;
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string stderr_path_;
};

// A stats value from "--stats" output, -1 when absent.
int64_t stat_value(const std::string& text, const std::string& key) {
  // Takes the first occurrence of "key=" and the number after it: "packets_sent=3" gives 3.
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return -1;
  return std::strtoll(text.c_str() + at + key.size() + 1, nullptr, 10);
}

int open_reader(const std::string& path, bool make_raw = true) {
  // O_NONBLOCK lets open return at once and makes read report EAGAIN instead of waiting. O_NOCTTY
  // keeps the terminal from becoming the test's controlling terminal.
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && make_raw) {
    termios t{};
    tcgetattr(fd, &t);
    // cfmakeraw turns off line editing and output translation so bytes arrive as sent. Passing
    // make_raw = false lets a test see the mode the simulator set.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

// What a reader got, split where the line stayed quiet for `gap`.
struct Received {
  // Pieces split by silence of at least gap. Tests at low rates rely on this to get each packet,
  // or each piece of garbage, in its own burst.
  std::vector<std::string> bursts;
  bool eof = false;

  std::string all() const {
    std::string s;
    for (const std::string& b : bursts) s += b;
    return s;
  }
};

Received read_until_eof(int fd, std::chrono::milliseconds gap = std::chrono::milliseconds(30)) {
  Received r;
  std::string burst;
  const auto end = Clock::now() + guard;
  while (!r.eof && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // A quiet gap closes the current burst; the loop goes on until end of file or the guard.
    if (poll(&p, 1, static_cast<int>(gap.count())) == 0) {
      if (!burst.empty()) r.bursts.push_back(std::move(burst));
      burst.clear();
      continue;
    }
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      burst.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno == EIO) {
      r.eof = true;
    }
  }
  if (!burst.empty()) r.bursts.push_back(std::move(burst));
  return r;
}

std::vector<StatusRecord> decode_all(const std::string& bytes) {
  std::vector<StatusRecord> records;
  // Only whole packets are decoded; bytes short of packet_size at the end are dropped. For
  // example, two and a half packets' worth gives 2 records.
  for (size_t at = 0; at + packet_size <= bytes.size(); at += packet_size) {
    records.emplace_back();
    decode_packet(reinterpret_cast<const uint8_t*>(bytes.data() + at), records.back());
  }
  return records;
}

// Runs the simulator to the end of its --count and returns what a reader got.
Received run_to_end(const std::vector<std::string>& args, std::string* stderr_text = nullptr) {
  // The simulator prints its path before sending, so the reader opens it only after first_line.
  // Reaching end of file and then exit status 0 requires the simulator to stop by itself after
  // --count.
  SimProcess sim(args);
  const std::string path = sim.first_line();
  const int fd = open_reader(path);
  EXPECT_GE(fd, 0) << path;
  Received r = read_until_eof(fd);
  close(fd);
  EXPECT_TRUE(r.eof);
  EXPECT_EQ(sim.wait_exit(), 0);
  if (stderr_text) *stderr_text = sim.stderr_text();
  return r;
}

TEST(RelaySim, UnitFieldsComeOutAsAsked) {
  struct Case {
    std::vector<std::string> args;
    int variant;
    bool model_flag;
    int firmware;
  };
  for (const Case& c : {
           // The default command line gives variant 0, no model flag and firmware 7. The other
           // rows give the variant by number or by name, in both "--opt value" and "--opt=value"
           // forms, with and without --pace.
           Case{{}, 0, false, 7},
           Case{{"--variant", "1", "--firmware", "0"}, 1, false, 0},
           Case{{"--variant=dx410au", "--mrx", "--firmware=31"}, 2, true, 31},
           Case{{"--variant", "dx410hv", "--mrx", "--pace"}, 1, true, 7},
           Case{{"--variant", "2", "--firmware", "16", "--pace"}, 2, false, 16},
           Case{{"--variant", "dx410", "--mrx", "--firmware", "1"}, 0, true, 1},
       }) {
    std::vector<std::string> args = c.args;
    // A high rate keeps the run short; --stats puts the counters on stderr for stat_value.
    args.insert(args.end(), {"--count", "3", "--rate", "100", "--stats"});
    SCOPED_TRACE(testing::PrintToString(args));
    std::string err;
    const std::string bytes = run_to_end(args, &err).all();
    ASSERT_EQ(bytes.size(), 3u * packet_size);
    for (const StatusRecord& r : decode_all(bytes)) {
      const UnitIdentity id = decode_unit_byte(r.unit_byte);
      EXPECT_EQ(id.unit_variant, c.variant);
      EXPECT_EQ(id.model_flag, c.model_flag);
      EXPECT_EQ(id.firmware_version, c.firmware);
      EXPECT_LE(r.gf_time_code, 10);
      EXPECT_LE(r.gf_setting_code, 10);
      EXPECT_LE(r.pulse_time_code, 10);
    }
    EXPECT_EQ(stat_value(err, "packets_sent"), 3);
    // bytes_written equal to exactly three packets shows that nothing but packets went out.
    EXPECT_EQ(stat_value(err, "bytes_written"), 3 * packet_size);
  }
}

TEST(RelaySim, CountGivesExactlyThatManyPacketsEvenToALateReader) {
  SimProcess sim({"--count", "6", "--rate", "50", "--stats", "--print-packets"});
  const std::string path = sim.first_line();
  // Open only once everything is sent: the simulator must hold it for the reader.
  ASSERT_TRUE(sim.wait_for_stderr("packet 6:"));
  // Opened without setting raw mode, so the mode checked below is the one the simulator left.
  const int fd = open_reader(path, false);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  // The simulator must have made the terminal raw itself: no canonical input, echo, signal keys or
  // output processing.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << "the slave is not raw";
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  const Received r = read_until_eof(fd);
  close(fd);
  EXPECT_TRUE(r.eof);
  EXPECT_EQ(sim.wait_exit(), 0);

  const std::vector<StatusRecord> records = decode_all(r.all());
  ASSERT_EQ(r.all().size(), 6u * packet_size);
  // record_head counts up from 0, so six records numbered 0 to 5 show no packet was lost, repeated
  // or reordered.
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].record_head, int(i));
  EXPECT_NE(records.front().ngr_current, records.back().ngr_current) << "values do not move";
  const std::string err = sim.stderr_text();
  EXPECT_EQ(stat_value(err, "packets_sent"), 6);
  // Holding the packets for a late reader must not be counted as dropping them.
  EXPECT_EQ(stat_value(err, "packets_dropped"), 0);
}

TEST(RelaySim, TripsVisitEveryBitOfEveryFlagByte) {
  const std::string bytes =
      run_to_end({"--scenario", "trips", "--count", "40", "--rate", "160"}).all();
  ASSERT_EQ(bytes.size(), 40u * packet_size);
  const std::vector<StatusRecord> records = decode_all(bytes);
  struct Flag {
    const char* name;
    int32_t StatusRecord::*field;
  };
  for (Flag f : {Flag{"trip_status", &StatusRecord::trip_status},
                 Flag{"setpoint_status", &StatusRecord::setpoint_status},
                 Flag{"port_a", &StatusRecord::port_a}, Flag{"port_g", &StatusRecord::port_g},
                 Flag{"port_h", &StatusRecord::port_h}}) {
    // ever_set ORs and always_set ANDs each byte over all 40 records. Results of 0xFF and 0 mean
    // every bit was set at some point and no bit was set in every packet.
    int ever_set = 0, always_set = 0xFF;
    for (const StatusRecord& r : records) {
      ever_set |= r.*f.field;
      always_set &= r.*f.field;
    }
    EXPECT_EQ(ever_set, 0xFF) << f.name;
    EXPECT_EQ(always_set, 0) << f.name;
  }
  std::set<int> codes;
  for (const StatusRecord& r : records) codes.insert(r.gf_time_code);
  EXPECT_EQ(codes, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(RelaySim, VariantChangeMovesTheUnitByteOn) {
  const std::string bytes = run_to_end({"--scenario", "variant-change", "--after", "2", "--variant",
                                        "dx410hv", "--count", "6", "--rate", "100"})
                                .all();
  std::vector<int> variants;
  for (const StatusRecord& r : decode_all(bytes)) {
    variants.push_back(decode_unit_byte(r.unit_byte).unit_variant);
  }
  // With --after 2 and variant 1 given by name, the run shows two packets of variant 1, two of
  // variant 2, then wraps to 0.
  EXPECT_EQ(variants, (std::vector<int>{1, 1, 2, 2, 0, 0}));
}

TEST(RelaySim, CutPacketIsFollowedByAnIdleGap) {
  std::string err;
  // With --after 3 over 9 packets, two packets are cut (the 4th and the 8th), and they still count
  // as sent.
  const Received r = run_to_end(
      {"--scenario", "cut", "--after", "3", "--count", "9", "--rate", "10", "--stats"}, &err);
  EXPECT_EQ(stat_value(err, "cut_packets"), 2);
  EXPECT_EQ(stat_value(err, "packets_sent"), 9);
  // The reader got exactly what the simulator says it wrote, so a cut packet's missing tail is
  // never written.
  EXPECT_EQ(static_cast<int64_t>(r.all().size()), stat_value(err, "bytes_written"));
  bool short_then_whole = false;
  for (size_t i = 0; i + 1 < r.bursts.size(); ++i) {
    const size_t n = r.bursts[i].size();
    // At rate 10, packets are 100 ms apart, longer than the 30 ms gap. A cut packet therefore
    // forms its own short burst, and the next whole packet follows as a separate burst.
    if (n > 0 && n < size_t(packet_size) && r.bursts[i + 1].size() == size_t(packet_size)) {
      short_then_whole = true;
      EXPECT_EQ(r.bursts[i][0], r.bursts[i + 1][0]) << "a cut packet begins like any other";
    }
  }
  EXPECT_TRUE(short_then_whole);
}

TEST(RelaySim, GarbageLandsBetweenPackets) {
  std::string err;
  const Received r = run_to_end(
      {"--scenario", "garbage", "--after", "2", "--count", "6", "--rate", "10", "--stats"}, &err);
  const int64_t garbage = stat_value(err, "garbage_bytes");
  EXPECT_GT(garbage, 0);
  // Every garbage byte reaches the reader, on top of the six whole packets.
  EXPECT_EQ(static_cast<int64_t>(r.all().size()), 6 * packet_size + garbage);
  int whole = 0, other = 0;
  for (const std::string& b : r.bursts) {
    // Byte 23 is the unit byte, last in the packet as the encoding test shows. Firmware 7 is the
    // default, so a burst matching this is a real packet, not garbage of packet length.
    if (b.size() == size_t(packet_size) && decode_unit_byte(uint8_t(b[23])).firmware_version == 7) {
      ++whole;
    } else if (b.size() % packet_size != 0) {
      ++other;
    }
  }
  EXPECT_GE(whole, 1);
  EXPECT_GE(other, 1);
}

TEST(RelaySim, StopSignalEndsItWithStatusZero) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    // One packet at once, then nothing for 20 s: the signal must cut the wait short.
    SimProcess sim({"--rate", "0.05", "--stats"});
    const int fd = open_reader(sim.first_line());
    ASSERT_GE(fd, 0);
    std::string got;
    const auto end = Clock::now() + guard;
    // The reader must first get the one packet, which shows the simulator is now inside its 20 s
    // wait.
    while (got.size() < size_t(packet_size) && Clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      char buf[64];
      if (poll(&p, 1, 100) > 0) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n));
      }
    }
    ASSERT_EQ(got.size(), size_t(packet_size));
    sim.send_signal(sig);
    // Each of the three stop signals ends the run with status 0, not 128 + the signal.
    EXPECT_EQ(sim.wait_exit(), 0);
    // Exactly the first packet was sent before the stop.
    EXPECT_EQ(stat_value(sim.stderr_text(), "packets_sent"), 1);
    close(fd);
  }
}

TEST(RelaySim, HelpExitsZeroAndNamesEveryOption) {
  SimProcess sim({"--help"});
  const std::string text = sim.rest_of_stdout();
  EXPECT_EQ(sim.wait_exit(), 0);
  for (const char* option : {"--variant",      "dx410",
                             "dx410hv",        "dx410au",
                             "--mrx",          "--firmware",
                             "--rate",         "--pace",
                             "--count",        "--scenario",
                             "steady",         "trips",
                             "variant-change", "silence",
                             "garbage",        "cut",
                             "--after",        "--silence-seconds",
                             "--seed",         "--device",
                             "--stats",        "--print-packets",
                             "--help",         "Examples:"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
}

TEST(RelaySim, VersionNamesTheProgramAndItsVersion) {
  SimProcess sim({"--version"});
  // HXT_VERSION is a string macro joined to the literal, so the whole of stdout must be this one
  // line.
  EXPECT_EQ(sim.rest_of_stdout(), "hxt8120-relay-sim " HXT_VERSION "\n");
  EXPECT_EQ(sim.wait_exit(), 0);
}

TEST(RelaySim, BadCommandLineExitsTwoWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  for (const Case& c :
       {Case{{"--bogus"}, "--bogus"}, Case{{"--rate", "0"}, "--rate"},
        Case{{"--variant", "hv"}, "--variant"}, Case{{"--count"}, "--count"},
        Case{{"--device", "/dev/hxt8120-no-such-tty"}, "/dev/hxt8120-no-such-tty"}}) {
    SimProcess sim(c.args);
    // A bad command line prints nothing on stdout, not even the path line. It exits with 2 and
    // names the offending option or device on stderr.
    EXPECT_EQ(sim.rest_of_stdout(), "") << c.named;
    EXPECT_EQ(sim.wait_exit(), 2) << c.named;
    EXPECT_NE(sim.stderr_text().find(c.named), std::string::npos) << sim.stderr_text();
  }
}

TEST(RelaySim, RateAboveTheLineIsClampedWithAWarning) {
  std::string err;
  const Received r = run_to_end({"--rate", "1000", "--count", "2"}, &err);
  EXPECT_EQ(r.all().size(), 2u * packet_size);
  EXPECT_NE(err.find("warning"), std::string::npos) << err;
  // A 24-byte packet at 10 bits per byte (start, 8 data, stop) takes 6.25 ms at 38400 baud, so 160
  // packets a second fill the line. A faster rate is cut to that with a warning, and both packets
  // still arrive.
  EXPECT_NE(err.find("160"), std::string::npos) << err;
}

TEST(RelaySim, WritesToAGivenSerialDeviceSetRaw38400) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // The test keeps the slave open throughout, so bytes the simulator wrote stay buffered for the
  // master after the simulator exits.
  const std::string device = ttyname(slave);
  std::string bytes;
  {
    // The trips scenario sends the code 10, which a line that is not raw turns into CR LF.
    SimProcess sim({"--device", device, "--scenario", "trips", "--count", "12", "--rate", "160"});
    // With --device, the first line is the given device path itself, not a new pseudo-terminal.
    EXPECT_EQ(sim.first_line(), device);
    EXPECT_EQ(sim.wait_exit(), 0);
  }
  // Read only after the block has destroyed the SimProcess and its child is reaped; the settings
  // persist on the slave, which the test still holds open.
  termios t{};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  // The simulator leaves the device at 38400 baud both ways, with eight data bits, no parity, one
  // stop bit, no hardware or software flow control, and raw input and output.
  EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
  EXPECT_EQ(cfgetispeed(&t), speed_t(B38400));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);

  pollfd p{master, POLLIN, 0};
  char buf[4096];
  // Drains the master until it stays quiet for 100 ms.
  while (poll(&p, 1, 100) > 0) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    bytes.append(buf, size_t(n));
  }
  close(slave);
  close(master);
  // An exact byte count shows every byte went through as a single byte.
  ASSERT_EQ(bytes.size(), 12u * packet_size);
  const std::vector<StatusRecord> records = decode_all(bytes);
  // Packet 10 of the trips scenario carries gf_time_code 10.
  EXPECT_EQ(records[10].gf_time_code, 10);
  for (const StatusRecord& r : records)
    EXPECT_EQ(decode_unit_byte(r.unit_byte).firmware_version, 7);
}

}  // namespace
}  // namespace hxt
