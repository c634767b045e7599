// The link supervisor driven against real pseudo-terminals: the relay simulator as a child
// process where the relay's own timing matters, a raw pty where the test needs to place bytes
// itself, and direct packet calls for the counters' edge cases. The window is a plain test
// double that records what it was told.

#include "link/link_supervisor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "display/value_tables.h"
#include "link/com_port.h"
#include "link/port_entry.h"
#include "serial_test_support.h"

// Declared for posix_spawn below, which hands the test's own environment to the simulator.
extern char** environ;

namespace hxt {
namespace {

using test::PtyPair;
using test::spin_until;
using test::thread_count;

// The window as the supervisor sees it, over plain fields. Calls whose order matters are
// written to `log` as "name value".
class TestView : public LinkView {
 public:
  // Refills the list as a combo box would: the first entry becomes selected, or none (-1) when the
  // list is empty, and the count is logged so that a rebuild shows in the log.
  void set_port_entries(const std::vector<std::string>& list) override {
    entries = list;
    selected = list.empty() ? -1 : 0;
    log.push_back("port_entries " + std::to_string(list.size()));
  }
  // Gives the selected entry's text, or an empty string when no valid entry is selected.
  std::string port_text() const override {
    return selected >= 0 && selected < static_cast<int>(entries.size()) ? entries[selected] : "";
  }
  // Sets caption and state together without logging; only set_comm_button_caption writes to the
  // log.
  void set_comm_button(std::string_view caption, bool enabled) override {
    comm_caption = caption;
    comm_enabled = enabled;
  }
  void set_comm_button_caption(std::string_view caption) override {
    comm_caption = caption;
    log.push_back("comm_button " + comm_caption);
  }
  void set_port_selector_enabled(bool enabled) override {
    port_selector_enabled = enabled;
    log.push_back(std::string("port_selector ") + (enabled ? "on" : "off"));
  }
  void show_port_list_ready() override { port_list_ready = true; }

  void set_network_text(std::string_view text) override {
    network = text;
    log.push_back("network " + network);
  }
  void set_net_status(NetStatus status) override {
    net = status;
    log.push_back(std::string("net ") + net_name(status));
    // Each switch to ONLINE records the packet count, refresh count, panel state and packets text
    // at that moment, which lets a test tell whether that packet was also shown.
    if (status == NetStatus::Online) {
      online.push_back({supervisor->counters().packet_count, refreshes, panels_enabled, packets});
    }
  }
  void set_version_text(std::string_view text) override {
    version = text;
    log.push_back("version " + version);
  }
  void set_unit_text(std::string_view text) override { unit = text; }
  std::string unit_text() const override { return unit; }
  std::string version_text() const override { return version; }
  void set_read_text(std::string_view text) override { read = text; }
  void set_save_text(std::string_view text) override { save = text; }

  void set_unit_selector_visible(bool visible) override {
    unit_selector_visible = visible;
    log.push_back(std::string("unit_selector ") + (visible ? "shown" : "hidden"));
  }
  int unit_selector_index() const override { return unit_index; }
  void select_unit_selector(int index) override {
    // With unit_entries at 1 only index 0 is kept; any other index leaves nothing selected (-1),
    // while the log records the index asked for.
    unit_index = index >= 0 && index < unit_entries ? index : -1;
    log.push_back("select_unit " + std::to_string(index));
  }

  // What the main window does: write the record's texts and the counters into its panels.
  void refresh_pages() override {
    // Reads through supervisor, which SetUp sets; the unit text changes only when unit_name finds
    // a name for the record's variant and model flag.
    ++refreshes;
    const StatusRecord& r = supervisor->record();
    if (auto name = unit_name(r.unit_variant, r.model_flag)) unit = *name;
    version = firmware_version_text(r.firmware_version).view();
    packets = packet_count_text(supervisor->counters().packet_count).view();
    log.push_back("refresh_pages");
  }
  void clear_display() override {
    // Only the version text is blanked here; the count shows that a blanking happened.
    ++clears;
    version.clear();
    log.push_back("clear_display");
  }
  void set_status_panels_enabled(bool enabled) override {
    panels_enabled = enabled;
    log.push_back(std::string("panels ") + (enabled ? "on" : "off"));
  }
  void process_pending_events() override {
    log.push_back("process_pending_events");
    // Runs pending Qt events at once, so port data and timers can be handled in the middle of the
    // supervisor's own call.
    QCoreApplication::processEvents();
  }

  void show_message_box(std::string_view text, std::string_view caption) override {
    message_boxes.push_back({std::string(text), std::string(caption)});
    log.push_back("message_box");
    // The hook runs while the box counts as open, so a test can act out what happens during a
    // modal dialog; without a hook the box closes at once.
    if (while_message_box_open) while_message_box_open();
  }
  void show_system_message(std::string_view text, std::string_view caption) override {
    system_messages.push_back({std::string(text), std::string(caption)});
    log.push_back("system_message");
    if (while_system_message_open) while_system_message_open();
  }

  // Maps the status to the text written to the log; anything neither Offline nor Connecting reads
  // as ONLINE.
  static const char* net_name(NetStatus s) {
    return s == NetStatus::Offline      ? "OFFLINE"
           : s == NetStatus::Connecting ? "Connecting"
                                        : "ONLINE";
  }

  struct Message {
    std::string text;
    std::string caption;
  };
  // What the window showed when a packet turned the indicator ONLINE.
  struct OnlineSnapshot {
    int packet_count;
    int refreshes;
    bool panels_enabled;
    std::string packets;
  };

  // Must point at the supervisor before refresh_pages runs or ONLINE is reported, since both read
  // its record or counters.
  LinkSupervisor* supervisor = nullptr;
  std::vector<std::string> log;
  std::vector<std::string> entries;
  int selected = -1;
  std::string comm_caption = "Enable";
  bool comm_enabled = false;
  bool port_selector_enabled = true;
  bool port_list_ready = false;
  std::string network, version, unit, read, save, packets;
  NetStatus net = NetStatus::Offline;
  int unit_entries = 1;  // "MRX-7410"
  int unit_index = 0;
  bool unit_selector_visible = true;
  int refreshes = 0;
  int clears = 0;
  bool panels_enabled = true;
  std::vector<Message> message_boxes, system_messages;
  std::vector<OnlineSnapshot> online;
  std::function<void()> while_message_box_open, while_system_message_open;
};

// The simulator's rate in these tests: quick, and a period that divides Timer1's 100 ms, so
// that a step which falls inside a packet would fall inside one every time if the
// synchronisation waited for the next tick.
constexpr const char* relay_rate = "20";

// The simulator as a child process; its first stdout line is the pty it writes to.
class RelaySim {
 public:
  // Spawns the simulator with its stdout on a pipe and blocks until the first line, the pty path,
  // has been read; throws when the pipe, the spawn or the path fails.
  explicit RelaySim(std::vector<std::string> args) {
    int out[2];
    // Both ends close on exec; dup2 onto descriptor 1 makes a copy without that flag, so the child
    // keeps only its stdout on the pipe.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // argv[0] is the simulator's path, given at build time as HXT_RELAY_SIM_PATH; argv points into
    // args, which outlives the posix_spawn call.
    args.insert(args.begin(), HXT_RELAY_SIM_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    stdout_ = out[0];
    if (error != 0) throw std::runtime_error("posix_spawn");
    char c;
    while (read_stdout(&c) && c != '\n') path_ += c;
    if (path_.empty()) throw std::runtime_error("the simulator printed no path");
  }
  // Kills and reaps the child, then closes the pipe's read end.
  ~RelaySim() {
    kill();
    ::close(stdout_);
  }
  RelaySim(const RelaySim&) = delete;
  RelaySim& operator=(const RelaySim&) = delete;

  const std::string& path() const { return path_; }
  // SIGKILL then waitpid, so no zombie is left; pid_ becomes -1, which makes a later call, such as
  // the destructor's after a test's own kill, do nothing.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // Waits up to 10 s for a byte; false on timeout, poll error, read error or end of file.
  bool read_stdout(char* c) {
    pollfd p{stdout_, POLLIN, 0};
    return poll(&p, 1, 10000) > 0 && ::read(stdout_, c, 1) == 1;
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string path_;
};

// mkdtemp replaces the trailing XXXXXX in place and creates the folder, open only to its owner; a
// failure throws.
std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hxt-link-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  return pattern;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on CRLF and drops any text after the last CRLF: a, CRLF, b, CRLF, c gives just a and b.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// A relay packet with the given unit byte and a recognisable NGR current.
std::string packet_with(uint8_t unit_byte, uint8_t ngr_current = 42) {
  // All bytes but two are zero. In the tests below, unit bytes 0x07, 0x09 and 0xC5 come back as
  // firmware versions 7, 9 and 5, and bytes with bit 7 set give variant 1.
  std::string p(packet_size, '\0');
  p[5] = static_cast<char>(ngr_current);
  p[23] = static_cast<char>(unit_byte);
  return p;
}

// CPU time used by all of the process's threads, in seconds, for spotting a busy wait.
double process_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

class LinkSupervisorTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder holding the datalog base name and an empty sysfs root, so the
  // port list holds only the paths given to list_ports.
  void SetUp() override {
    dir_ = make_temp_dir();
    sysfs_ = dir_ + "/sysfs";  // no machine ports: only the pseudo-terminals are listed
    std::filesystem::create_directory(sysfs_);
    // mkdtemp leaves the folder owner-only; 0755 keeps both folders readable after
    // UnprivilegedScope switches to another user, so the port list can still be built then.
    chmod(dir_.c_str(), 0755);
    chmod(sysfs_.c_str(), 0755);
    settings_.FileName = dir_ + "/log";
    view_.supervisor = &supervisor_;
    supervisor_.set_sysfs_root(QString::fromStdString(sysfs_));
  }
  void TearDown() override {
    // Going offline closes the port and stops the timers; the extra-port variable is cleared so it
    // does not carry into the next test.
    supervisor_.Go_Offline();
    unsetenv("HXT8120_EXTRA_PORTS");
    std::filesystem::remove_all(dir_);
  }

  // Joins the paths with ':' into HXT8120_EXTRA_PORTS, which the supervisor lists besides the
  // sysfs ports; returns Find_Comports' result, false when nothing is listed.
  bool list_ports(const std::vector<std::string>& paths) {
    std::string joined;
    for (const std::string& p : paths) joined += (joined.empty() ? "" : ":") + p;
    setenv("HXT8120_EXTRA_PORTS", joined.c_str(), 1);
    return supervisor_.Find_Comports();
  }

  // Lists the port, connects to it and waits until the synchronisation has found a quiet tick.
  void connect_to(const std::string& path) {
    ASSERT_TRUE(list_ports({path}));
    // The first click connects; on success the link is enabled and synchronisation runs until
    // accepting is set.
    supervisor_.Comm_ButtonClick();
    ASSERT_TRUE(supervisor_.link_state().link_enabled);
    ASSERT_TRUE(spin_until([&] { return supervisor_.link_state().accepting; }));
  }

  // True once at least n packets have been counted, within spin_until's default wait.
  bool wait_packets(int n) {
    return spin_until([&] { return supervisor_.counters().packet_count >= n; });
  }

  // Feeds packets straight to the handler, as an accepting link would.
  void feed(const std::string& packet) {
    // Setting accepting first lets the handler take the packet at once, with no port and no
    // synchronisation involved.
    supervisor_.link_state().accepting = true;
    supervisor_.ComDataPacket1Packet(packet);
  }

  std::string dir_, sysfs_;
  WorkingSettings settings_;
  TestView view_;
  LinkSupervisor supervisor_{settings_, view_};
};

TEST_F(LinkSupervisorTest, PortListProbesEachPortAndMarksOneHeldByAnotherOpener) {
  PtyPair free_pty, held_pty;
  TComPort holder;  // holds its device's lock, as another program would
  holder.SetPort(QString::fromStdString(held_pty.path()));
  holder.Open();

  // Probing opens each listed port in turn; the held one is marked, and the supervisor's own port
  // stays closed afterwards.
  EXPECT_TRUE(list_ports({free_pty.path(), held_pty.path()}));
  std::vector<std::string> expected{free_pty.path(), held_pty.path() + "  (in use)"};
  // The entries come sorted by path, so the expected order follows whichever pty path sorts first.
  if (held_pty.path() < free_pty.path()) std::swap(expected[0], expected[1]);
  EXPECT_EQ(view_.entries, expected);
  EXPECT_EQ(view_.selected, 0);
  EXPECT_TRUE(view_.comm_enabled);
  EXPECT_EQ(view_.comm_caption, "Enable");
  EXPECT_TRUE(view_.port_list_ready);
  EXPECT_FALSE(supervisor_.ComPort1().Connected());
  EXPECT_TRUE(holder.Connected());
}

TEST_F(LinkSupervisorTest, NoPortDisablesTheButtonAndAConnectWithoutOneFailsWithoutAReason) {
  // An empty list makes Find_Comports return false and disables the connect button, though the
  // list still counts as ready.
  EXPECT_FALSE(list_ports({}));
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_FALSE(view_.comm_enabled);
  EXPECT_TRUE(view_.port_list_ready);

  supervisor_.Comm_ButtonClick();  // netstatus_P stays clickable
  ASSERT_EQ(view_.system_messages.size(), 1u);
  // With no port to open the message has no reason line, unlike the busy case further down.
  EXPECT_EQ(view_.system_messages[0].text, "Cannot Open ComPort.");
  EXPECT_EQ(view_.system_messages[0].caption, "error");
  EXPECT_FALSE(supervisor_.link_state().link_enabled);
}

// Drops to an unprivileged user for the scope, so that a permission check applies to root too.
class UnprivilegedScope {
 public:
  // Only root drops, to id 65534; the group goes first, since setegid is refused once the
  // effective user is no longer root.
  UnprivilegedScope() {
    if (geteuid() != 0) return;
    dropped_ = setegid(65534) == 0 && seteuid(65534) == 0;
  }
  ~UnprivilegedScope() {
    if (dropped_) {
      // Restores in reverse: the user must be root again before the group can be set back.
      [[maybe_unused]] int a = seteuid(0);
      [[maybe_unused]] int b = setegid(0);
    }
  }
  // True when the process is not running as root, whether it dropped here or never was root.
  bool effective() const { return geteuid() != 0; }

 private:
  bool dropped_ = false;
};

TEST_F(LinkSupervisorTest, APortWithoutPermissionIsMarkedNoAccessAndExplainedOnConnect) {
  PtyPair pty;
  // Mode 0 refuses everyone but root, which the scope below leaves.
  ASSERT_EQ(chmod(pty.path().c_str(), 0), 0);
  {
    UnprivilegedScope unprivileged;
    if (!unprivileged.effective()) GTEST_SKIP() << "root cannot be refused, and could not drop";
    EXPECT_TRUE(list_ports({pty.path()}));
    // The probe's errno is kept for the port it tried: EACCES here.
    EXPECT_EQ(supervisor_.last_probe_error(), EACCES);
    ASSERT_EQ(view_.entries, std::vector<std::string>{pty.path() + "  (no access)"});

    supervisor_.Comm_ButtonClick();
  }
  // Runs after the scope has ended and root is back, so the mode can be changed again.
  chmod(pty.path().c_str(), 0620);
  ASSERT_EQ(view_.system_messages.size(), 1u);
  EXPECT_EQ(view_.system_messages[0].text, open_failure_text(pty.path(), EACCES, ""));
  // The errno text is followed on its own line by advice beginning with To use and the port path.
  EXPECT_NE(view_.system_messages[0].text.find("\nPermission denied\nTo use " + pty.path()),
            std::string::npos);
  EXPECT_FALSE(supervisor_.link_state().link_enabled);
}

TEST_F(LinkSupervisorTest, ConnectSynchronisesThenShowsFromTheSecondPacket) {
  RelaySim sim({"--rate", relay_rate});
  ASSERT_TRUE(list_ports({sim.path()}));
  supervisor_.Comm_ButtonClick();

  // A reference to live state: the checks below read it as the supervisor changes it.
  const LinkState& link = supervisor_.link_state();
  EXPECT_TRUE(link.link_enabled);
  // Right after the click: synchronising, not yet accepting, with a datalog header owed to the
  // next save.
  EXPECT_TRUE(link.syncing);
  EXPECT_FALSE(link.accepting);
  EXPECT_TRUE(link.datalog_header_pending);
  EXPECT_EQ(view_.comm_caption, "Disable");
  EXPECT_FALSE(view_.port_selector_enabled);
  EXPECT_EQ(view_.network, sim.path());
  EXPECT_EQ(view_.net, NetStatus::Connecting);
  EXPECT_FALSE(view_.unit_selector_visible);
  EXPECT_EQ(view_.unit, "");
  EXPECT_FALSE(view_.panels_enabled);
  EXPECT_TRUE(supervisor_.ComPort1().Connected());
  EXPECT_TRUE(supervisor_.Timer1().isActive());
  EXPECT_TRUE(supervisor_.status_Timer().isActive());
  // While synchronising the assembler waits for 1024 bytes; once the framing is found it takes
  // 24-byte packets.
  EXPECT_EQ(supervisor_.ComDataPacket1().Size(), 1024);
  EXPECT_EQ(settings_.port, sim.path());

  ASSERT_TRUE(spin_until([&] { return link.accepting; }));
  EXPECT_FALSE(link.syncing);
  // Timer1 drives the synchronisation steps and stops once the framing is found.
  EXPECT_FALSE(supervisor_.Timer1().isActive());
  EXPECT_EQ(supervisor_.ComDataPacket1().Size(), 24);

  ASSERT_TRUE(wait_packets(2));
  // As each packet was handled: the first counted and ONLINE but not shown, the second shown.
  ASSERT_GE(view_.online.size(), 2u);
  // The first packet after connecting turns the link ONLINE with no refresh and the panels still
  // off; the second is the first shown.
  EXPECT_EQ(view_.online[0].packet_count, 1);
  EXPECT_EQ(view_.online[0].refreshes, 0);
  EXPECT_FALSE(view_.online[0].panels_enabled);
  EXPECT_EQ(view_.online[1].packet_count, 2);
  EXPECT_EQ(view_.online[1].refreshes, 1);
  EXPECT_TRUE(view_.online[1].panels_enabled);
  // The packets text pads the count to seven digits.
  EXPECT_EQ(view_.online[1].packets, "Packets: 0000002");
  EXPECT_EQ(view_.unit, "DX-410");
  EXPECT_EQ(view_.version, "Firmware Version: 7");
  EXPECT_EQ(link.silence_ms, 0);
  const auto refresh = std::find(view_.log.begin(), view_.log.end(), "refresh_pages");
  // After the first refresh come event processing and then the panels turning on, in that order.
  ASSERT_GE(view_.log.end() - refresh, 3);
  EXPECT_EQ(refresh[1], "process_pending_events");
  EXPECT_EQ(refresh[2], "panels on");

  // Disconnect.
  ASSERT_TRUE(wait_packets(4));
  supervisor_.Comm_ButtonClick();
  EXPECT_FALSE(link.link_enabled);
  EXPECT_FALSE(supervisor_.ComPort1().Connected());
  // Disconnecting resets all three counters, while the chosen port stays in the settings.
  EXPECT_EQ(supervisor_.counters().packet_count, 0);
  EXPECT_EQ(supervisor_.counters().save_count, 0);
  EXPECT_EQ(supervisor_.counters().display_count, 0);
  EXPECT_EQ(view_.net, NetStatus::Offline);
  EXPECT_EQ(view_.comm_caption, "Enable");
  EXPECT_EQ(settings_.port, sim.path());
}

TEST_F(LinkSupervisorTest, DatalogGetsEverySaveRateThPacketWithAHeaderAfterEachConnect) {
  settings_.datalog_enable = true;
  // Every second packet is written: with 7 packets counted, 3 header lines then 3 data lines, 7 /
  // 2 rounded down.
  settings_.save_rate = 2;
  RelaySim sim({"--rate", relay_rate});
  connect_to(sim.path());
  ASSERT_TRUE(wait_packets(7));
  const int first_run = supervisor_.counters().packet_count;
  supervisor_.Comm_ButtonClick();

  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    if (e.path().filename().string().starts_with("log_")) files.push_back(e.path().string());
  }
  // One log file for the run, named log_ followed by more text and .txt.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].ends_with(".txt"));
  const std::vector<std::string> lines = crlf_lines(read_file(files[0]));
  // An empty line, the title and the column headings come before the data lines.
  ASSERT_EQ(lines.size(), 3u + first_run / 2);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Data File for DX-410, Firmware Version: 7");
  EXPECT_TRUE(lines[2].starts_with("Time\tGF Time (s)\t"));
  for (std::size_t i = 3; i < lines.size(); ++i) {
    // Each data line has 21 tab-separated fields and starts with a time whose third character is a
    // colon.
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 20) << lines[i];
    EXPECT_EQ(lines[i][2], ':');
  }

  // A new connect appends a new header block before its first line.
  supervisor_.Comm_ButtonClick();
  ASSERT_TRUE(spin_until([&] { return supervisor_.link_state().accepting; }));
  ASSERT_TRUE(wait_packets(2));
  const std::vector<std::string> more = crlf_lines(read_file(files[0]));
  // The reconnect adds its own 3 header lines plus half its packets, rounded down, to the same
  // file.
  ASSERT_EQ(more.size(), lines.size() + 3 + supervisor_.counters().packet_count / 2);
  EXPECT_EQ(more[lines.size()], "");
  EXPECT_EQ(more[lines.size() + 1], "Data File for DX-410, Firmware Version: 7");
  // save_count holds the packets since the last write: with 5 counted, 4 were written in pairs and
  // 1 is left over.
  EXPECT_EQ(supervisor_.counters().save_count, supervisor_.counters().packet_count % 2);
  EXPECT_FALSE(supervisor_.link_state().datalog_header_pending);
}

TEST_F(LinkSupervisorTest, AFailingDatalogShowsOneBoxWhileOpenAndRetriesSilently) {
  settings_.datalog_enable = true;
  settings_.save_rate = 1;
  settings_.FileName = dir_ + "/missing/log";
  int feeds_while_open = 0;
  // Acts as a modal error box whose nested event loop delivers a packet every 5 ms until three
  // have arrived.
  view_.while_system_message_open = [&] {
    // A modal box: its own event loop, in which packets keep arriving.
    QEventLoop box;
    QTimer arrivals;
    QObject::connect(&arrivals, &QTimer::timeout, [&] {
      feed(packet_with(0x07));
      if (++feeds_while_open == 3) box.quit();
    });
    arrivals.start(5);
    box.exec();
  };

  feed(packet_with(0x07));
  // All three packets were handled inside the box's loop, before the first feed returned.
  EXPECT_EQ(feeds_while_open, 3);
  ASSERT_EQ(view_.system_messages.size(), 1u);
  EXPECT_EQ(view_.system_messages[0].text, "Cannot Open File");
  EXPECT_EQ(view_.system_messages[0].caption, "File Error 2");
  // Each packet tried a write and failed, so the count reached 4 without a reset, yet only one box
  // opened while one was already showing.
  EXPECT_EQ(supervisor_.counters().save_count, 4);
  EXPECT_EQ(supervisor_.counters().packet_count, 4);
  EXPECT_FALSE(supervisor_.counters().save_flash);
  // The supervisor does not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));

  // Closed: the next failure shows it again.
  view_.while_system_message_open = nullptr;
  feed(packet_with(0x07));
  EXPECT_EQ(view_.system_messages.size(), 2u);
  EXPECT_EQ(supervisor_.counters().save_count, 5);

  // Once the folder is there the retry writes and the count starts again.
  std::filesystem::create_directory(dir_ + "/missing");
  feed(packet_with(0x07));
  EXPECT_EQ(view_.system_messages.size(), 2u);
  // The first successful write resets save_count and sets save_flash.
  EXPECT_EQ(supervisor_.counters().save_count, 0);
  EXPECT_TRUE(supervisor_.counters().save_flash);
}

TEST_F(LinkSupervisorTest, ALinkTakenOfflineWhileTheDatalogBoxIsOpenStaysOffline) {
  PtyPair pty;
  // Connected first, then the datalog is set to fail, so the box comes up on a live link.
  connect_to(pty.path());
  settings_.datalog_enable = true;
  settings_.save_rate = 1;
  settings_.FileName = dir_ + "/missing/log";
  view_.while_system_message_open = [&] {
    // Eleven status ticks while the box is open reach the silence limit and take the link offline
    // inside the box.
    for (int tick = 0; tick < 11; ++tick) supervisor_.status_TimerTimer();
  };

  feed(packet_with(0x07));
  // The silence box was shown; the link stays offline after the datalog box closes, and going
  // offline has reset the counters.
  ASSERT_EQ(view_.message_boxes.size(), 1u);
  EXPECT_FALSE(supervisor_.link_state().link_enabled);
  EXPECT_EQ(view_.net, NetStatus::Offline);
  EXPECT_FALSE(supervisor_.status_Timer().isActive());
  EXPECT_FALSE(supervisor_.LED_Timer().isActive());
  EXPECT_EQ(supervisor_.counters().packet_count, 0);
}

TEST_F(LinkSupervisorTest, ACutPacketRestartsTheSynchronisationAndTheDisplayRecovers) {
  PtyPair pty;  // the test is the relay, byte for byte
  connect_to(pty.path());
  const LinkState& link = supervisor_.link_state();
  // Both packets arrive together; the first is only counted, so one refresh follows.
  pty.write(packet_with(0x07) + packet_with(0x07));  // two at once, as after a stall
  ASSERT_TRUE(wait_packets(2));
  ASSERT_EQ(view_.refreshes, 1);
  ASSERT_TRUE(link.accepting);

  // The relay's packet is cut short; the next whole one then ends inside the assembler.
  pty.write(packet_with(0x07).substr(0, 10));
  // The 10 bytes wait in the assembler for the rest of a 24-byte packet.
  ASSERT_TRUE(spin_until([&] { return supervisor_.ComDataPacket1().Buffer().size() == 10; }));
  pty.write(packet_with(0x07));
  // The whole packet's first 14 bytes complete the cut one into a misframed third packet; its last
  // 10 bytes stay in the assembler.
  ASSERT_TRUE(wait_packets(3));
  // The line then stays quiet with the next packet still incomplete.
  ASSERT_TRUE(spin_until([&] { return link.syncing; }));
  EXPECT_FALSE(link.accepting);
  EXPECT_TRUE(supervisor_.Timer1().isActive());
  EXPECT_EQ(supervisor_.ComDataPacket1().Size(), 1024);

  ASSERT_TRUE(spin_until([&] { return link.accepting; }));
  EXPECT_EQ(supervisor_.ComDataPacket1().Size(), 24);
  pty.write(packet_with(0x09, 77));
  ASSERT_TRUE(wait_packets(4));
  EXPECT_EQ(supervisor_.record().ngr_current, 77);
  // The fourth packet is read whole in the new framing, and the misframed third packet's refresh
  // brings the total to 3.
  EXPECT_EQ(supervisor_.record().firmware_version, 9);
  EXPECT_EQ(view_.version, "Firmware Version: 9");
  EXPECT_EQ(view_.refreshes, 3);
  EXPECT_TRUE(link.accepting);
  EXPECT_EQ(view_.net, NetStatus::Online);
}

TEST_F(LinkSupervisorTest, AStepInsideAPacketIsTakenAgainAsSoonAsTheLineIsQuiet) {
  PtyPair pty;
  ASSERT_TRUE(list_ports({pty.path()}));
  supervisor_.Comm_ButtonClick();
  const LinkState& link = supervisor_.link_state();
  ASSERT_TRUE(link.syncing);
  // With Timer1 stopped, only the step below and the port's watch for a quiet line move the
  // synchronisation on.
  supervisor_.Timer1().stop();  // the test takes the steps that matter itself

  // A packet still waiting at the port (this thread has not let it be handed over) when a
  // step comes: the step falls inside the relay's packet.
  pty.write(packet_with(0x07));
  // The packet's bytes are queued at the port but not yet handed over, so the step falls inside a
  // packet and is refused.
  ASSERT_TRUE(pty.wait_queued(packet_size));
  supervisor_.Sync_Step();
  EXPECT_TRUE(link.syncing);
  EXPECT_FALSE(link.accepting);

  // The next packet comes and the line falls quiet behind it: the framing starts there,
  // without a tick of Timer1.
  pty.write(packet_with(0x07));
  // The quiet after this packet alone completes the synchronisation, since Timer1 is stopped.
  ASSERT_TRUE(spin_until([&] { return link.accepting; }));
  EXPECT_FALSE(link.syncing);
  EXPECT_EQ(supervisor_.ComDataPacket1().Size(), 24);
  // The framing starts after the second packet, with nothing carried over.
  EXPECT_TRUE(supervisor_.ComDataPacket1().Buffer().empty());
  pty.write(packet_with(0x09, 77));
  ASSERT_TRUE(wait_packets(1));
  EXPECT_EQ(supervisor_.record().ngr_current, 77);
  EXPECT_EQ(supervisor_.record().unit_byte, 0x09);
}

TEST_F(LinkSupervisorTest, ACutIsFoundThoughThePausesBetweenPacketsAreShorterThanTheCheck) {
  PtyPair pty;
  connect_to(pty.path());
  const LinkState& link = supervisor_.link_state();
  pty.write(packet_with(0x07).substr(0, 10));
  ASSERT_TRUE(spin_until([&] { return supervisor_.ComDataPacket1().Buffer().size() == 10; }));

  // Whole packets from then on, each sooner after the last than the framing check waits.
  static_assert(30 < framing_check_ms);
  uint8_t sent = 0;
  QTimer relay;
  relay.setInterval(30);
  // Each packet carries the next value of sent as its NGR current, numbering the packets.
  QObject::connect(&relay, &QTimer::timeout, [&] { pty.write(packet_with(0x09, ++sent)); });
  relay.start();
  ASSERT_TRUE(spin_until([&] { return link.syncing; }));
  const uint8_t sent_before_resync = sent;
  // Found again: the packets after the new framing are read whole.
  ASSERT_TRUE(spin_until([&] { return link.accepting && supervisor_.counters().packet_count > 3; }));
  relay.stop();
  // The cut must be found within the relay's first 9 packets.
  EXPECT_LT(sent_before_resync, 10) << "the cut went unnoticed for " << int(sent_before_resync)
                                    << " packets";
  EXPECT_EQ(supervisor_.record().firmware_version, 9);
  // A current above the count at the resync shows the record comes from a packet sent after it,
  // read whole.
  EXPECT_GT(supervisor_.record().ngr_current, sent_before_resync);
}

TEST_F(LinkSupervisorTest, AStreamHandedOverInPiecesThatEndInsidePacketsStaysInStep) {
  PtyPair pty;
  connect_to(pty.path());  // on a quiet line: the framing starts with the stream's first byte
  const LinkState& link = supervisor_.link_state();
  constexpr int packets = 30;
  std::string stream;
  for (int i = 1; i <= packets; ++i) stream += packet_with(0x07, static_cast<uint8_t>(i));

  // Packets back to back, reaching the port in pieces that end anywhere, as a USB adapter
  // hands a stream over. The test plays the relay from a link registered after the assembler:
  // each piece goes out as soon as the one before has been handled, so the line never falls
  // quiet, and no byte is queued while a packet is being handled.
  constexpr std::size_t piece = 10;
  std::size_t sent = 0;
  std::size_t handled = 0;
  // Sends the next 10 bytes, fewer at the end; 720 bytes go out in 72 pieces, so pieces end inside
  // 24-byte packets.
  const auto send_piece = [&] {
    const std::string bytes = stream.substr(sent, piece);
    sent += bytes.size();
    pty.write(bytes);
  };
  TComLink relay;
  // Registered after the supervisor's link, this one sees each delivery after the assembler and
  // sends the next piece only when every byte sent has been handled.
  relay.OnRxBuf = [&](const char*, int count) {
    handled += static_cast<std::size_t>(count);
    if (handled == sent && sent < stream.size()) send_piece();
  };
  supervisor_.ComPort1().RegisterLink(&relay);
  send_piece();
  // Waits up to 60 s; ends on a resync, which fails the check below, or once every byte is
  // handled.
  const bool through = spin_until([&] { return link.syncing || handled == stream.size(); }, 60000);
  supervisor_.ComPort1().UnRegisterLink(&relay);

  ASSERT_TRUE(through);
  EXPECT_FALSE(link.syncing) << "resynchronised after " << handled << " bytes";
  EXPECT_TRUE(link.accepting);
  // Each of the 30 packets turned the indicator ONLINE once, and the last carried current 30.
  EXPECT_EQ(view_.online.size(), static_cast<std::size_t>(packets));
  EXPECT_EQ(supervisor_.record().ngr_current, packets);
  EXPECT_TRUE(supervisor_.ComDataPacket1().Buffer().empty());
}

TEST_F(LinkSupervisorTest, TenSilenceTicksKeepTheLinkTheEleventhTakesItOffline) {
  PtyPair pty;  // a line that stays silent
  connect_to(pty.path());
  feed(packet_with(0x07));
  feed(packet_with(0x07));
  // Two packets have been shown before the silence starts.
  ASSERT_EQ(supervisor_.counters().display_count, 2);

  for (int tick = 1; tick <= 10; ++tick) {
    supervisor_.status_TimerTimer();
    EXPECT_TRUE(supervisor_.link_state().link_enabled);
    // Each tick adds 3000 ms of silence and drops the indicator to Connecting, while the link
    // stays enabled up to 30000 ms.
    EXPECT_EQ(supervisor_.link_state().silence_ms, 3000 * tick);
    EXPECT_EQ(view_.net, NetStatus::Connecting);
    // A silent tick resets display_count, so the next packet is counted but not shown.
    EXPECT_EQ(supervisor_.counters().display_count, 0);
  }
  EXPECT_TRUE(view_.message_boxes.empty());
  EXPECT_TRUE(supervisor_.ComPort1().Connected());

  view_.log.clear();
  supervisor_.status_TimerTimer();
  ASSERT_EQ(view_.message_boxes.size(), 1u);
  EXPECT_EQ(view_.message_boxes[0].text,
            "There were no communications for 30 seconds.\nThe unit has been disconnected.");
  EXPECT_EQ(view_.message_boxes[0].caption, "Communications Error");
  // On the eleventh tick the indicator changes first, then the message box opens, and
  // clear_display comes last.
  EXPECT_EQ(view_.log.front(), "net Connecting");
  EXPECT_EQ(view_.log[1], "message_box");
  EXPECT_EQ(view_.log.back(), "clear_display");
  EXPECT_FALSE(supervisor_.link_state().link_enabled);
  EXPECT_FALSE(supervisor_.ComPort1().Connected());
  EXPECT_EQ(view_.net, NetStatus::Offline);
}

TEST_F(LinkSupervisorTest, APacketAfterSilenceIsCountedButOnlyTheNextIsShown) {
  PtyPair pty;
  connect_to(pty.path());
  feed(packet_with(0x07));
  feed(packet_with(0x07));
  // One silent tick resets display_count.
  supervisor_.status_TimerTimer();
  const int refreshes = view_.refreshes;

  feed(packet_with(0x07));
  EXPECT_EQ(view_.net, NetStatus::Online);
  EXPECT_EQ(supervisor_.link_state().silence_ms, 0);
  // The first packet after silence brings the link ONLINE and clears the silence, but gives no
  // refresh.
  EXPECT_EQ(view_.refreshes, refreshes);
  EXPECT_EQ(supervisor_.counters().packet_count, 3);
  feed(packet_with(0x07));
  EXPECT_EQ(view_.refreshes, refreshes + 1);
}

TEST_F(LinkSupervisorTest, GoOfflineDoesItsStepsInOrder) {
  PtyPair pty;
  connect_to(pty.path());
  view_.log.clear();
  supervisor_.Comm_ButtonClick();
  // Going offline works in this order: button, selector, version, network text, status, unit
  // selector, unit, panels and last the blanking.
  const std::vector<std::string> expected{
      "comm_button Enable",    "port_selector on", "version ",
      "network " + pty.path(), "net OFFLINE",      "unit_selector shown",
      "select_unit 0",         "panels on",        "clear_display"};
  EXPECT_EQ(view_.log, expected);
  EXPECT_FALSE(supervisor_.ComPort1().Connected());
  EXPECT_FALSE(supervisor_.Timer1().isActive());
  EXPECT_FALSE(supervisor_.status_Timer().isActive());
  EXPECT_FALSE(supervisor_.link_state().syncing);
  // Going offline sets the model flag.
  EXPECT_TRUE(supervisor_.record().model_flag);
}

TEST_F(LinkSupervisorTest, GoingOfflineAfterEachVariantKeepsAVariantTheRestCanUse) {
  struct Case {
    int32_t last_variant;
    int selector_index;
    int32_t unit_variant;
  };
  // Variant 0 selects entry 0; variants 1 and 2 ask for -1, so the one-entry selector shows
  // nothing; the record keeps each variant and sets the model flag.
  for (const Case& c : {Case{0, 0, 0}, Case{1, -1, 1}, Case{2, -1, 2}}) {
    supervisor_.counters().last_variant = c.last_variant;
    supervisor_.record().unit_variant = c.last_variant;
    supervisor_.record().model_flag = false;
    // The same supervisor runs each case in turn, so each starts from the previous case's offline
    // state.
    supervisor_.Go_Offline();
    EXPECT_EQ(view_.unit_index, c.selector_index) << c.last_variant;
    EXPECT_EQ(supervisor_.record().unit_variant, c.unit_variant) << c.last_variant;
    EXPECT_TRUE(supervisor_.record().model_flag);
  }
}

TEST_F(LinkSupervisorTest, ReconnectingToTheSameHvUnitKeepsTheSystemParameters) {
  PtyPair pty;
  supervisor_.counters().last_variant = 1;
  supervisor_.Go_Offline();  // after a DX-410HV: the selector shows no entry
  settings_.ct_selected = true;
  settings_.voltage_selected = true;
  connect_to(pty.path());
  EXPECT_EQ(supervisor_.counters().last_variant, 1);
  // Bit 7 set: the same variant 1 as before going offline, so the CT and voltage choices survive
  // both packets.
  feed(packet_with(0x87));
  feed(packet_with(0x87));
  EXPECT_TRUE(settings_.ct_selected);
  EXPECT_TRUE(settings_.voltage_selected);
  EXPECT_FALSE(supervisor_.counters().settings_changed);
}

TEST_F(LinkSupervisorTest, AFailedConnectExplainsWhyAndRebuildsTheList) {
  PtyPair pty;
  ASSERT_TRUE(list_ports({pty.path()}));
  TComPort other;
  other.SetPort(QString::fromStdString(pty.path()));
  // Another port open on the same device holds its lock, so the supervisor's open fails as busy.
  other.Open();

  view_.log.clear();
  supervisor_.Comm_ButtonClick();
  ASSERT_EQ(view_.system_messages.size(), 1u);
  EXPECT_EQ(view_.system_messages[0].text, "Cannot Open ComPort.\nDevice or resource busy");
  EXPECT_EQ(view_.system_messages[0].caption, "error");
  // The message comes first and the rebuilt list last, now marking the port in use.
  EXPECT_EQ(view_.log.front(), "system_message");
  EXPECT_EQ(view_.log.back(), "port_entries 1");
  EXPECT_FALSE(supervisor_.link_state().link_enabled);
  EXPECT_EQ(view_.net, NetStatus::Offline);
  EXPECT_EQ(view_.network, pty.path());
  EXPECT_EQ(view_.entries, std::vector<std::string>{pty.path() + "  (in use)"});
  // The settings keep the entry's text with its mark.
  EXPECT_EQ(settings_.port, pty.path() + "  (in use)");

  // The marked entry names the same port, which opens once the other program lets go.
  other.Close();
  // The marked entry still opens: the supervisor uses the path without the mark.
  supervisor_.Comm_ButtonClick();
  EXPECT_TRUE(supervisor_.link_state().link_enabled);
  EXPECT_EQ(view_.network, pty.path());
  EXPECT_EQ(view_.system_messages.size(), 1u);
}

TEST_F(LinkSupervisorTest, ChoosingAnEntryNamesItsPortAndMarksTheSettingsChanged) {
  // Leading spaces and the mark are dropped for the network text, while the settings keep the
  // entry as shown.
  view_.entries = {"  /dev/ttyUSB0  (in use)"};
  view_.selected = 0;
  supervisor_.comport_CBChange();
  EXPECT_EQ(view_.network, "/dev/ttyUSB0");
  EXPECT_EQ(settings_.port, "  /dev/ttyUSB0  (in use)");
  EXPECT_TRUE(supervisor_.counters().settings_changed);
}

TEST_F(LinkSupervisorTest, AVariantChangeBetweenDisplayedPacketsClearsTheSystemParameters) {
  // A display_count of 1 stands for a packet already shown, so the next packet's variant is
  // compared with the last.
  supervisor_.counters().display_count = 1;
  settings_.ct_selected = true;
  settings_.voltage_selected = true;

  feed(packet_with(0x07));  // DX-410, as last seen
  EXPECT_TRUE(settings_.ct_selected);
  EXPECT_TRUE(settings_.voltage_selected);
  EXPECT_FALSE(supervisor_.counters().settings_changed);

  feed(packet_with(0xC5));  // bit 7 wins: DX-410HV, firmware 5
  // A variant change clears both system parameters and marks the settings changed.
  EXPECT_FALSE(settings_.ct_selected);
  EXPECT_FALSE(settings_.voltage_selected);
  EXPECT_TRUE(supervisor_.counters().settings_changed);
  EXPECT_EQ(supervisor_.counters().last_variant, 1);
  EXPECT_EQ(supervisor_.record().unit_variant, 1);
  EXPECT_FALSE(supervisor_.record().model_flag);
  EXPECT_EQ(supervisor_.record().firmware_version, 5);
  EXPECT_EQ(view_.unit, "DX-410HV");

  settings_.ct_selected = true;
  // Another variant-1 packet is no change, so the choice made before it is kept.
  feed(packet_with(0x85));
  EXPECT_TRUE(settings_.ct_selected);
}

TEST_F(LinkSupervisorTest, ThePacketCountWrapsAfterShowing9999999) {
  supervisor_.counters().display_count = 1;
  // Showing the seven-digit maximum resets the count, so the next packet shows 0000001.
  supervisor_.counters().packet_count = 9999998;
  feed(packet_with(0x07));
  EXPECT_EQ(view_.packets, "Packets: 9999999");
  EXPECT_EQ(supervisor_.counters().packet_count, 0);
  feed(packet_with(0x07));
  EXPECT_EQ(view_.packets, "Packets: 0000001");
}

TEST_F(LinkSupervisorTest, FlashShowsReadingThenSavingThenNothingAndStops) {
  settings_.datalog_enable = true;
  settings_.save_rate = 1;
  feed(packet_with(0x07));
  ASSERT_TRUE(supervisor_.counters().save_flash);

  struct Step {
    const char* read;
    const char* save;
    bool timer;
  };
  // Each LED_Timer tick moves one step: READING, then SAVING, then both blank with the timer
  // stopped.
  const Step steps[] = {{"READING", "", true}, {"", "SAVING", true}, {"", "", false}};
  for (const Step& s : steps) {
    EXPECT_EQ(view_.read, s.read);
    EXPECT_EQ(view_.save, s.save);
    EXPECT_EQ(supervisor_.LED_Timer().isActive(), s.timer);
    supervisor_.Flash_Interval();  // the LED_Timer tick
  }
}

TEST_F(LinkSupervisorTest, ARejectedDeliveryWhileSynchronisingBlanksAndCountsNothing) {
  PtyPair pty;
  ASSERT_TRUE(list_ports({pty.path()}));
  supervisor_.Comm_ButtonClick();
  ASSERT_TRUE(supervisor_.link_state().syncing);
  const int clears = view_.clears;
  // 1024 bytes fill the synchronising assembler at once; that delivery is refused and blanks the
  // display.
  pty.write(std::string(1024, '\x55'));

  ASSERT_TRUE(spin_until([&] { return view_.clears > clears; }));
  EXPECT_EQ(supervisor_.counters().packet_count, 0);
  EXPECT_EQ(supervisor_.counters().save_count, 0);
  EXPECT_EQ(supervisor_.counters().display_count, 0);
  EXPECT_EQ(view_.refreshes, 0);
  EXPECT_TRUE(supervisor_.link_state().link_enabled);

  // The line goes quiet again: the synchronisation completes.
  ASSERT_TRUE(spin_until([&] { return supervisor_.link_state().accepting; }));
}

TEST_F(LinkSupervisorTest, AnUnpluggedRelayEndsTheWatcherAndTheSilenceTakesTheLinkOffline) {
  // Threads before connecting; the port's watcher adds one while connected.
  const int threads = thread_count();
  RelaySim sim({"--rate", relay_rate});
  connect_to(sim.path());
  ASSERT_TRUE(wait_packets(2));
  ASSERT_GT(thread_count(), threads);

  sim.kill();
  // Killing the simulator closes the pty's other side; the watcher thread ends but the port stays
  // open.
  ASSERT_TRUE(spin_until([&] { return thread_count() == threads; }));
  EXPECT_TRUE(supervisor_.ComPort1().Connected());

  const double before = process_cpu_seconds();
  QEventLoop idle;
  QTimer::singleShot(1000, &idle, &QEventLoop::quit);
  idle.exec();
  // A second of idle event loop uses under 50 ms of CPU, so nothing busy-waits on the dead line.
  EXPECT_LT(process_cpu_seconds() - before, 0.05);
  EXPECT_TRUE(supervisor_.link_state().link_enabled);

  // Eleven silent ticks, each 3000 ms, take the link offline with one message box.
  for (int tick = 0; tick < 11; ++tick) supervisor_.status_TimerTimer();
  EXPECT_EQ(view_.message_boxes.size(), 1u);
  EXPECT_FALSE(supervisor_.link_state().link_enabled);
  EXPECT_FALSE(supervisor_.ComPort1().Connected());
}

}  // namespace
}  // namespace hxt
