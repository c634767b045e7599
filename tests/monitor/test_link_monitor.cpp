// The link monitor driven against real pseudo-terminals: the relay simulator as a child
// process where the relay's own timing matters, a raw pty where the test needs to place bytes
// itself, and direct packet calls for the counters' edge cases. The window is a plain listener
// that records what the monitor published.

#include "monitor/link_monitor.h"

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
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/value_tables.h"
#include "link/com_port.h"
#include "link/port_entry.h"
#include "link/serial_test_support.h"
#include "support/monitor_peer.h"

extern char** environ;

namespace hxt {
namespace {

using test::PtyPair;
using test::spin_until;
using test::thread_count;

// The window as the monitor's listener, over plain fields. Calls whose order matters are
// written to `log` as "name value".
class TestView {
 public:
  void set_port_entries(const std::vector<std::string>& list) {
    entries = list;
    selected = list.empty() ? -1 : 0;
    log.push_back("port_entries " + std::to_string(list.size()));
  }
  std::string port_text() const {
    return selected >= 0 && selected < static_cast<int>(entries.size()) ? entries[selected] : "";
  }
  void set_comm_button(std::string_view caption, bool enabled) {
    comm_caption = caption;
    comm_enabled = enabled;
  }
  void set_comm_button_caption(std::string_view caption) {
    comm_caption = caption;
    log.push_back("comm_button " + comm_caption);
  }
  void set_port_selector_enabled(bool enabled) {
    port_selector_enabled = enabled;
    log.push_back(std::string("port_selector ") + (enabled ? "on" : "off"));
  }
  void show_port_list_ready() { port_list_ready = true; }

  void set_network_text(std::string_view text) {
    network = text;
    log.push_back("network " + network);
  }
  void set_net_status(NetStatus status) {
    net = status;
    log.push_back(std::string("net ") + net_name(status));
    if (status == NetStatus::Online) {
      online.push_back({peer->counters().packet_count, refreshes, panels_enabled, packets});
    }
  }
  void set_version_text(std::string_view text) {
    version = text;
    log.push_back("version " + version);
  }
  void set_unit_text(std::string_view text) { unit = text; }
  void set_read_text(std::string_view text) { read = text; }
  void set_save_text(std::string_view text) { save = text; }

  void set_unit_selector_visible(bool visible) {
    unit_selector_visible = visible;
    log.push_back(std::string("unit_selector ") + (visible ? "shown" : "hidden"));
  }
  void select_unit_selector(int index) {
    unit_index = index >= 0 && index < unit_entries ? index : -1;
    log.push_back("select_unit " + std::to_string(index));
  }

  // What the main window does: write the record's texts and the counters into its panels.
  void refresh_pages(const StatusRecord& r, int32_t packet_count) {
    ++refreshes;
    if (auto name = unit_name(r.unit_variant, r.model_flag)) unit = *name;
    version = firmware_version_text(r.firmware_version).view();
    packets = packet_count_text(packet_count).view();
    log.push_back("refresh_pages");
    // Whatever is pending when a packet is first shown runs before the panels are enabled.
    if (refreshes == 1) QTimer::singleShot(0, [this] { log.push_back("pending events run"); });
  }
  void clear_display() {
    ++clears;
    version.clear();
    log.push_back("clear_display");
  }
  void set_status_panels_enabled(bool enabled) {
    panels_enabled = enabled;
    log.push_back(std::string("panels ") + (enabled ? "on" : "off"));
  }
  void datalog_failed(const std::string& reason) {
    datalog_failures.push_back(reason);
    log.push_back("datalog_failed");
  }

  void show_message_box(std::string_view text, std::string_view caption) {
    message_boxes.push_back({std::string(text), std::string(caption)});
    log.push_back("message_box");
    if (while_message_box_open) while_message_box_open();
  }
  void show_system_message(std::string_view text, std::string_view caption) {
    system_messages.push_back({std::string(text), std::string(caption)});
    log.push_back("system_message");
    if (while_system_message_open) while_system_message_open();
  }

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

  LinkMonitorPeer* peer = nullptr;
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
  bool settings_changed = false;
  std::vector<std::string> datalog_failures;
  int datalog_recoveries = 0;
};

// Connects the view to everything the monitor publishes, as the window does.
void listen(LinkMonitor& m, TestView& v) {
  QObject::connect(&m, &LinkMonitor::port_entries_changed,
                   [&v](const std::vector<std::string>& e) { v.set_port_entries(e); });
  QObject::connect(&m, &LinkMonitor::comm_button_changed, [&v](const QString& c, bool enabled) {
    v.set_comm_button(c.toStdString(), enabled);
  });
  QObject::connect(&m, &LinkMonitor::comm_button_caption_changed,
                   [&v](const QString& c) { v.set_comm_button_caption(c.toStdString()); });
  QObject::connect(&m, &LinkMonitor::port_selector_enabled_changed,
                   [&v](bool on) { v.set_port_selector_enabled(on); });
  QObject::connect(&m, &LinkMonitor::port_list_ready, [&v] { v.show_port_list_ready(); });
  QObject::connect(&m, &LinkMonitor::network_text_changed,
                   [&v](const QString& t) { v.set_network_text(t.toStdString()); });
  QObject::connect(&m, &LinkMonitor::net_status_changed,
                   [&v](NetStatus s) { v.set_net_status(s); });
  QObject::connect(&m, &LinkMonitor::version_text_changed,
                   [&v](const QString& t) { v.set_version_text(t.toStdString()); });
  QObject::connect(&m, &LinkMonitor::unit_text_changed,
                   [&v](const QString& t) { v.set_unit_text(t.toStdString()); });
  QObject::connect(&m, &LinkMonitor::read_text_changed,
                   [&v](const QString& t) { v.set_read_text(t.toStdString()); });
  QObject::connect(&m, &LinkMonitor::save_text_changed,
                   [&v](const QString& t) { v.set_save_text(t.toStdString()); });
  QObject::connect(&m, &LinkMonitor::unit_selector_visible_changed,
                   [&v](bool on) { v.set_unit_selector_visible(on); });
  QObject::connect(&m, &LinkMonitor::unit_selector_selected,
                   [&v](int index) { v.select_unit_selector(index); });
  QObject::connect(&m, &LinkMonitor::packet_shown,
                   [&v](const StatusRecord& r, int32_t count) { v.refresh_pages(r, count); });
  QObject::connect(&m, &LinkMonitor::display_cleared, [&v] { v.clear_display(); });
  QObject::connect(&m, &LinkMonitor::status_panels_enabled_changed,
                   [&v](bool on) { v.set_status_panels_enabled(on); });
  QObject::connect(&m, &LinkMonitor::message_raised, [&v](const MonitorMessage& message) {
    if (message.style == MonitorMessage::Style::Program) {
      v.show_message_box(message.text.toStdString(), message.caption.toStdString());
    } else {
      v.show_system_message(message.text.toStdString(), message.caption.toStdString());
    }
  });
  QObject::connect(&m, &LinkMonitor::settings_changed, [&v] { v.settings_changed = true; });
  QObject::connect(&m, &LinkMonitor::datalog_failed,
                   [&v](const QString& reason) { v.datalog_failed(reason.toStdString()); });
  QObject::connect(&m, &LinkMonitor::datalog_recovered, [&v] { ++v.datalog_recoveries; });
}

// The simulator's rate in these tests: quick, and a period that divides Timer1's 100 ms, so
// that a step which falls inside a packet would fall inside one every time if the
// synchronisation waited for the next tick.
constexpr const char* relay_rate = "20";

// The simulator as a child process; its first stdout line is the pty it writes to.
class RelaySim {
 public:
  explicit RelaySim(std::vector<std::string> args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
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
  ~RelaySim() {
    kill();
    ::close(stdout_);
  }
  RelaySim(const RelaySim&) = delete;
  RelaySim& operator=(const RelaySim&) = delete;

  const std::string& path() const { return path_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  bool read_stdout(char* c) {
    pollfd p{stdout_, POLLIN, 0};
    return poll(&p, 1, 10000) > 0 && ::read(stdout_, c, 1) == 1;
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string path_;
};

std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hxt-link-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  return pattern;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  std::string p(packet_size, '\0');
  p[5] = static_cast<char>(ngr_current);
  p[23] = static_cast<char>(unit_byte);
  return p;
}

double process_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

class LinkMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    sysfs_ = dir_ + "/sysfs";  // no machine ports: only the pseudo-terminals are listed
    std::filesystem::create_directory(sysfs_);
    chmod(dir_.c_str(), 0755);
    chmod(sysfs_.c_str(), 0755);
    settings_.FileName = dir_ + "/log";
    view_.peer = &peer_;
    listen(monitor_, view_);
    monitor_.set_sysfs_root(QString::fromStdString(sysfs_));
  }
  void TearDown() override {
    monitor_.Go_Offline();
    unsetenv("HXT8120_EXTRA_PORTS");
    std::filesystem::remove_all(dir_);
  }

  bool list_ports(const std::vector<std::string>& paths) {
    std::string joined;
    for (const std::string& p : paths) joined += (joined.empty() ? "" : ":") + p;
    setenv("HXT8120_EXTRA_PORTS", joined.c_str(), 1);
    return monitor_.Find_Comports();
  }

  // Lists the port, connects to it and waits until the synchronisation has found a quiet tick.
  void connect_to(const std::string& path) {
    ASSERT_TRUE(list_ports({path}));
    click();
    ASSERT_TRUE(monitor_.link_enabled());
    ASSERT_TRUE(spin_until([&] { return peer_.sync().accepting; }));
  }

  bool wait_packets(int n) {
    return spin_until([&] { return peer_.counters().packet_count >= n; });
  }

  // Feeds packets straight to the handler, as an accepting link would.
  void feed(const std::string& packet) { peer_.feed(packet); }
  // What Comm_Button does in the window.
  void click() {
    monitor_.Comm_ButtonClick(view_.port_text());
    settings_.port = view_.port_text();
  }

  std::string dir_, sysfs_;
  WorkingSettings settings_;
  TestView view_;
  LinkMonitor monitor_{settings_};
  LinkMonitorPeer peer_{monitor_};
};

TEST_F(LinkMonitorTest, PortListProbesEachPortAndMarksOneHeldByAnotherOpener) {
  PtyPair free_pty, held_pty;
  TComPort holder;  // holds its device's lock, as another program would
  holder.SetPort(QString::fromStdString(held_pty.path()));
  holder.Open();

  EXPECT_TRUE(list_ports({free_pty.path(), held_pty.path()}));
  std::vector<std::string> expected{free_pty.path(), held_pty.path() + "  (in use)"};
  if (held_pty.path() < free_pty.path()) std::swap(expected[0], expected[1]);
  EXPECT_EQ(view_.entries, expected);
  EXPECT_EQ(view_.selected, 0);
  EXPECT_TRUE(view_.comm_enabled);
  EXPECT_EQ(view_.comm_caption, "Enable");
  EXPECT_TRUE(view_.port_list_ready);
  EXPECT_FALSE(peer_.ComPort1().Connected());
  EXPECT_TRUE(holder.Connected());
}

TEST_F(LinkMonitorTest, NoPortDisablesTheButtonAndAConnectWithoutOneFailsWithoutAReason) {
  EXPECT_FALSE(list_ports({}));
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_FALSE(view_.comm_enabled);
  EXPECT_TRUE(view_.port_list_ready);

  click();  // netstatus_P stays clickable
  ASSERT_EQ(view_.system_messages.size(), 1u);
  EXPECT_EQ(view_.system_messages[0].text, "Cannot Open ComPort.");
  EXPECT_EQ(view_.system_messages[0].caption, "error");
  EXPECT_FALSE(monitor_.link_enabled());
}

// Drops to an unprivileged user for the scope, so that a permission check applies to root too.
class UnprivilegedScope {
 public:
  UnprivilegedScope() {
    if (geteuid() != 0) return;
    dropped_ = setegid(65534) == 0 && seteuid(65534) == 0;
  }
  ~UnprivilegedScope() {
    if (dropped_) {
      [[maybe_unused]] int a = seteuid(0);
      [[maybe_unused]] int b = setegid(0);
    }
  }
  bool effective() const { return geteuid() != 0; }

 private:
  bool dropped_ = false;
};

TEST_F(LinkMonitorTest, APortWithoutPermissionIsMarkedNoAccessAndExplainedOnConnect) {
  PtyPair pty;
  ASSERT_EQ(chmod(pty.path().c_str(), 0), 0);
  {
    UnprivilegedScope unprivileged;
    if (!unprivileged.effective()) GTEST_SKIP() << "root cannot be refused, and could not drop";
    EXPECT_TRUE(list_ports({pty.path()}));
    EXPECT_EQ(peer_.last_probe_error(), EACCES);
    ASSERT_EQ(view_.entries, std::vector<std::string>{pty.path() + "  (no access)"});

    click();
  }
  chmod(pty.path().c_str(), 0620);
  ASSERT_EQ(view_.system_messages.size(), 1u);
  EXPECT_EQ(view_.system_messages[0].text, open_failure_text(pty.path(), EACCES, ""));
  EXPECT_NE(view_.system_messages[0].text.find("\nPermission denied\nTo use " + pty.path()),
            std::string::npos);
  EXPECT_FALSE(monitor_.link_enabled());
}

TEST_F(LinkMonitorTest, ConnectSynchronisesThenShowsFromTheSecondPacket) {
  RelaySim sim({"--rate", relay_rate});
  ASSERT_TRUE(list_ports({sim.path()}));
  click();

  const SyncState& link = peer_.sync();
  EXPECT_TRUE(monitor_.link_enabled());
  EXPECT_TRUE(link.syncing);
  EXPECT_FALSE(link.accepting);
  EXPECT_TRUE(peer_.datalog_header_pending());
  EXPECT_EQ(view_.comm_caption, "Disable");
  EXPECT_FALSE(view_.port_selector_enabled);
  EXPECT_EQ(view_.network, sim.path());
  EXPECT_EQ(view_.net, NetStatus::Connecting);
  EXPECT_FALSE(view_.unit_selector_visible);
  EXPECT_EQ(view_.unit, "");
  EXPECT_FALSE(view_.panels_enabled);
  EXPECT_TRUE(peer_.ComPort1().Connected());
  EXPECT_TRUE(peer_.Timer1().isActive());
  EXPECT_TRUE(peer_.status_timer_running());
  EXPECT_EQ(peer_.ComDataPacket1().Size(), 1024);
  EXPECT_EQ(settings_.port, sim.path());

  ASSERT_TRUE(spin_until([&] { return link.accepting; }));
  EXPECT_FALSE(link.syncing);
  EXPECT_FALSE(peer_.Timer1().isActive());
  EXPECT_EQ(peer_.ComDataPacket1().Size(), 24);

  ASSERT_TRUE(wait_packets(2));
  // As each packet was handled: the first counted and ONLINE but not shown, the second shown.
  ASSERT_GE(view_.online.size(), 2u);
  EXPECT_EQ(view_.online[0].packet_count, 1);
  EXPECT_EQ(view_.online[0].refreshes, 0);
  EXPECT_FALSE(view_.online[0].panels_enabled);
  EXPECT_EQ(view_.online[1].packet_count, 2);
  EXPECT_EQ(view_.online[1].refreshes, 1);
  EXPECT_TRUE(view_.online[1].panels_enabled);
  EXPECT_EQ(view_.online[1].packets, "Packets: 0000002");
  EXPECT_EQ(view_.unit, "DX-410");
  EXPECT_EQ(view_.version, "Firmware Version: 7");
  EXPECT_EQ(peer_.silence_ms(), 0);
  const auto refresh = std::find(view_.log.begin(), view_.log.end(), "refresh_pages");
  ASSERT_GE(view_.log.end() - refresh, 3);
  EXPECT_EQ(refresh[1], "pending events run");
  EXPECT_EQ(refresh[2], "panels on");

  // Disconnect.
  ASSERT_TRUE(wait_packets(4));
  click();
  EXPECT_FALSE(monitor_.link_enabled());
  EXPECT_FALSE(peer_.ComPort1().Connected());
  EXPECT_EQ(peer_.counters().packet_count, 0);
  EXPECT_EQ(peer_.counters().save_count, 0);
  EXPECT_EQ(peer_.counters().display_count, 0);
  EXPECT_EQ(view_.net, NetStatus::Offline);
  EXPECT_EQ(view_.comm_caption, "Enable");
  EXPECT_EQ(settings_.port, sim.path());
}

TEST_F(LinkMonitorTest, DatalogGetsEverySaveRateThPacketWithAHeaderAfterEachConnect) {
  settings_.datalog_enable = true;
  settings_.save_rate = 2;
  RelaySim sim({"--rate", relay_rate});
  connect_to(sim.path());
  ASSERT_TRUE(wait_packets(7));
  const int first_run = peer_.counters().packet_count;
  click();

  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    if (e.path().filename().string().starts_with("log_")) files.push_back(e.path().string());
  }
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].ends_with(".txt"));
  const std::vector<std::string> lines = crlf_lines(read_file(files[0]));
  ASSERT_EQ(lines.size(), 3u + first_run / 2);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Data File for DX-410, Firmware Version: 7");
  EXPECT_TRUE(lines[2].starts_with("Time\tGF Time (s)\t"));
  for (std::size_t i = 3; i < lines.size(); ++i) {
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 20) << lines[i];
    EXPECT_EQ(lines[i][2], ':');
  }

  // A new connect appends a new header block before its first line.
  click();
  ASSERT_TRUE(spin_until([&] { return peer_.sync().accepting; }));
  ASSERT_TRUE(wait_packets(2));
  const std::vector<std::string> more = crlf_lines(read_file(files[0]));
  ASSERT_EQ(more.size(), lines.size() + 3 + peer_.counters().packet_count / 2);
  EXPECT_EQ(more[lines.size()], "");
  EXPECT_EQ(more[lines.size() + 1], "Data File for DX-410, Firmware Version: 7");
  EXPECT_EQ(peer_.counters().save_count, peer_.counters().packet_count % 2);
  EXPECT_FALSE(peer_.datalog_header_pending());
}

TEST_F(LinkMonitorTest, AFailingDatalogIsReportedOncePerEpisodeAndRetriedWithEachPacket) {
  settings_.datalog_enable = true;
  settings_.save_rate = 1;
  settings_.FileName = dir_ + "/missing/log";

  for (int i = 0; i < 4; ++i) feed(packet_with(0x07));
  ASSERT_EQ(view_.system_messages.size(), 1u);
  EXPECT_EQ(view_.system_messages[0].text, "Cannot Open File");
  EXPECT_EQ(view_.system_messages[0].caption, "File Error 2");
  ASSERT_EQ(view_.datalog_failures.size(), 1u);
  EXPECT_NE(view_.datalog_failures[0].find(dir_ + "/missing/log_"), std::string::npos);
  EXPECT_NE(view_.datalog_failures[0].find("No such file or directory"), std::string::npos);
  // Nothing stops for the message: every packet was counted, shown and retried.
  EXPECT_EQ(peer_.counters().save_count, 4);
  EXPECT_EQ(peer_.counters().packet_count, 4);
  EXPECT_EQ(view_.net, NetStatus::Online);
  EXPECT_FALSE(peer_.save_flash());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));

  // Once the folder is there the retry writes, the count starts again and the failure is over.
  std::filesystem::create_directory(dir_ + "/missing");
  feed(packet_with(0x07));
  EXPECT_EQ(view_.system_messages.size(), 1u);
  EXPECT_EQ(view_.datalog_recoveries, 1);
  EXPECT_EQ(peer_.counters().save_count, 0);
  EXPECT_TRUE(peer_.save_flash());

  // A new failure is a new episode, told again.
  std::filesystem::remove_all(dir_ + "/missing");
  feed(packet_with(0x07));
  feed(packet_with(0x07));
  EXPECT_EQ(view_.system_messages.size(), 2u);
  EXPECT_EQ(view_.datalog_failures.size(), 2u);
}

TEST_F(LinkMonitorTest, EachDatalogLineAndItsHeaderDescribeTheirOwnPacket) {
  settings_.datalog_enable = true;
  settings_.save_rate = 1;
  PtyPair pty;
  connect_to(pty.path());

  // The first packet after a connect is logged though not shown: the header names its unit.
  std::string first = packet_with(0x45);  // DX-410AU, firmware 5
  first[0] = 3;                           // a GF time code of its own
  feed(first);
  ASSERT_EQ(view_.refreshes, 0);
  StatusRecord expected;
  decode_packet(reinterpret_cast<const uint8_t*>(first.data()), expected);
  expected.unit_variant = 2;
  expected.model_flag = false;
  convert_record(expected, settings_);

  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    if (e.path().filename().string().starts_with("log_")) files.push_back(e.path().string());
  }
  ASSERT_EQ(files.size(), 1u);
  std::vector<std::string> lines = crlf_lines(read_file(files[0]));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Data File for DX-410AU, Firmware Version: 5");
  EXPECT_EQ(lines[3].substr(9, lines[3].find('\t', 9) - 9), std::string(expected.gf_time_text));

  // After a silence tick the first packet is again not shown; its line still carries its own
  // texts, not those of the packet on display.
  feed(packet_with(0x45));
  ASSERT_EQ(view_.refreshes, 1);
  peer_.status_TimerTimer();
  std::string after_silence = packet_with(0x45);
  after_silence[0] = 5;
  feed(after_silence);
  decode_packet(reinterpret_cast<const uint8_t*>(after_silence.data()), expected);
  convert_record(expected, settings_);
  lines = crlf_lines(read_file(files[0]));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].substr(9, lines[5].find('\t', 9) - 9), std::string(expected.gf_time_text));
  EXPECT_EQ(expected.gf_time_text, "0.20");
  EXPECT_EQ(peer_.record().gf_time_text, "0.10");  // still on display
}

TEST_F(LinkMonitorTest, ALinkTakenOfflineWhileTheDatalogBoxIsOpenStaysOffline) {
  PtyPair pty;
  connect_to(pty.path());
  settings_.datalog_enable = true;
  settings_.save_rate = 1;
  settings_.FileName = dir_ + "/missing/log";
  view_.while_system_message_open = [&] {
    for (int tick = 0; tick < 11; ++tick) peer_.status_TimerTimer();
  };

  feed(packet_with(0x07));
  ASSERT_EQ(view_.message_boxes.size(), 1u);
  EXPECT_FALSE(monitor_.link_enabled());
  EXPECT_EQ(view_.net, NetStatus::Offline);
  EXPECT_FALSE(peer_.status_timer_running());
  EXPECT_FALSE(peer_.flash_running());
  EXPECT_EQ(peer_.counters().packet_count, 0);
}

TEST_F(LinkMonitorTest, ACutPacketRestartsTheSynchronisationAndTheDisplayRecovers) {
  PtyPair pty;  // the test is the relay, byte for byte
  connect_to(pty.path());
  const SyncState& link = peer_.sync();
  pty.write(packet_with(0x07) + packet_with(0x07));  // two at once, as after a stall
  ASSERT_TRUE(wait_packets(2));
  ASSERT_EQ(view_.refreshes, 1);
  ASSERT_TRUE(link.accepting);

  // The relay's packet is cut short; the next whole one then ends inside the assembler.
  pty.write(packet_with(0x07).substr(0, 10));
  ASSERT_TRUE(spin_until([&] { return peer_.ComDataPacket1().Buffer().size() == 10; }));
  pty.write(packet_with(0x07));
  ASSERT_TRUE(wait_packets(3));
  // The line then stays quiet with the next packet still incomplete.
  ASSERT_TRUE(spin_until([&] { return link.syncing; }));
  EXPECT_FALSE(link.accepting);
  EXPECT_TRUE(peer_.Timer1().isActive());
  EXPECT_EQ(peer_.ComDataPacket1().Size(), 1024);

  ASSERT_TRUE(spin_until([&] { return link.accepting; }));
  EXPECT_EQ(peer_.ComDataPacket1().Size(), 24);
  pty.write(packet_with(0x09, 77));
  ASSERT_TRUE(wait_packets(4));
  EXPECT_EQ(peer_.record().ngr_current, 77);
  EXPECT_EQ(peer_.record().firmware_version, 9);
  EXPECT_EQ(view_.version, "Firmware Version: 9");
  EXPECT_EQ(view_.refreshes, 3);
  EXPECT_TRUE(link.accepting);
  EXPECT_EQ(view_.net, NetStatus::Online);
}

TEST_F(LinkMonitorTest, AStepInsideAPacketIsTakenAgainAsSoonAsTheLineIsQuiet) {
  PtyPair pty;
  ASSERT_TRUE(list_ports({pty.path()}));
  click();
  const SyncState& link = peer_.sync();
  ASSERT_TRUE(link.syncing);
  peer_.Timer1().stop();  // the test takes the steps that matter itself

  // A packet still waiting at the port (this thread has not let it be handed over) when a
  // step comes: the step falls inside the relay's packet.
  pty.write(packet_with(0x07));
  ASSERT_TRUE(pty.wait_queued(packet_size));
  peer_.Sync_Step();
  EXPECT_TRUE(link.syncing);
  EXPECT_FALSE(link.accepting);

  // The next packet comes and the line falls quiet behind it: the framing starts there,
  // without a tick of Timer1.
  pty.write(packet_with(0x07));
  ASSERT_TRUE(spin_until([&] { return link.accepting; }));
  EXPECT_FALSE(link.syncing);
  EXPECT_EQ(peer_.ComDataPacket1().Size(), 24);
  EXPECT_TRUE(peer_.ComDataPacket1().Buffer().empty());
  pty.write(packet_with(0x09, 77));
  ASSERT_TRUE(wait_packets(1));
  EXPECT_EQ(peer_.record().ngr_current, 77);
  EXPECT_EQ(peer_.record().unit_byte, 0x09);
}

TEST_F(LinkMonitorTest, ACutIsFoundThoughThePausesBetweenPacketsAreShorterThanTheCheck) {
  PtyPair pty;
  connect_to(pty.path());
  const SyncState& link = peer_.sync();
  pty.write(packet_with(0x07).substr(0, 10));
  ASSERT_TRUE(spin_until([&] { return peer_.ComDataPacket1().Buffer().size() == 10; }));

  // Whole packets from then on, each sooner after the last than the framing check waits.
  static_assert(30 < framing_check_ms);
  uint8_t sent = 0;
  QTimer relay;
  relay.setInterval(30);
  QObject::connect(&relay, &QTimer::timeout, [&] { pty.write(packet_with(0x09, ++sent)); });
  relay.start();
  ASSERT_TRUE(spin_until([&] { return link.syncing; }));
  const uint8_t sent_before_resync = sent;
  // Found again: the packets after the new framing are read whole.
  ASSERT_TRUE(spin_until([&] { return link.accepting && peer_.counters().packet_count > 3; }));
  relay.stop();
  EXPECT_LT(sent_before_resync, 10)
      << "the cut went unnoticed for " << int(sent_before_resync) << " packets";
  EXPECT_EQ(peer_.record().firmware_version, 9);
  EXPECT_GT(peer_.record().ngr_current, sent_before_resync);
}

TEST_F(LinkMonitorTest, AStreamHandedOverInPiecesThatEndInsidePacketsStaysInStep) {
  PtyPair pty;
  connect_to(pty.path());  // on a quiet line: the framing starts with the stream's first byte
  const SyncState& link = peer_.sync();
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
  const auto send_piece = [&] {
    const std::string bytes = stream.substr(sent, piece);
    sent += bytes.size();
    pty.write(bytes);
  };
  TComLink relay;
  relay.OnRxBuf = [&](const char*, int count) {
    handled += static_cast<std::size_t>(count);
    if (handled == sent && sent < stream.size()) send_piece();
  };
  peer_.ComPort1().RegisterLink(&relay);
  send_piece();
  const bool through = spin_until([&] { return link.syncing || handled == stream.size(); }, 60000);
  peer_.ComPort1().UnRegisterLink(&relay);

  ASSERT_TRUE(through);
  EXPECT_FALSE(link.syncing) << "resynchronised after " << handled << " bytes";
  EXPECT_TRUE(link.accepting);
  EXPECT_EQ(view_.online.size(), static_cast<std::size_t>(packets));
  EXPECT_EQ(peer_.record().ngr_current, packets);
  EXPECT_TRUE(peer_.ComDataPacket1().Buffer().empty());
}

// The relay's end of a pty, driven from a thread of its own so that it keeps its timing while
// the test holds the user-interface thread: each write goes out at its time.
class ScheduledRelay {
 public:
  struct Write {
    std::chrono::microseconds at;  // from the start
    std::string bytes;
  };

  ScheduledRelay(const PtyPair& pty, std::vector<Write> writes)
      : thread_([this, &pty, writes = std::move(writes)] {
          const auto start = std::chrono::steady_clock::now();
          for (const Write& w : writes) {
            std::this_thread::sleep_until(start + w.at);
            pty.write(w.bytes);
          }
          done_ = true;
        }) {}
  ~ScheduledRelay() { thread_.join(); }
  ScheduledRelay(const ScheduledRelay&) = delete;
  ScheduledRelay& operator=(const ScheduledRelay&) = delete;

  bool done() const { return done_; }

  // Whole packets, the n-th with NGR current n, one write each, `period` apart: the line pauses
  // between them.
  static std::vector<Write> packets(int count, std::chrono::microseconds period) {
    std::vector<Write> writes;
    for (int i = 0; i < count; ++i) {
      writes.push_back({i * period, packet_with(0x07, static_cast<uint8_t>(i + 1))});
    }
    return writes;
  }
  // The same packets paced at 38400 baud, `period` from start to start, but delivered as a USB
  // adapter does: what its latency timer has gathered, every `chunk`.
  static std::vector<Write> chunked(int count, std::chrono::microseconds period,
                                    std::chrono::microseconds chunk) {
    using std::chrono::microseconds;
    std::vector<std::pair<microseconds, char>> bytes;
    for (int i = 0; i < count; ++i) {
      const std::string p = packet_with(0x07, static_cast<uint8_t>(i + 1));
      for (int j = 0; j < packet_size; ++j) {
        bytes.push_back({i * period + microseconds(j * 10'000'000LL / 38400), p[j]});
      }
    }
    std::vector<Write> writes;
    for (const auto& [at, byte] : bytes) {
      const microseconds due = (at / chunk + 1) * chunk;
      if (writes.empty() || writes.back().at != due) writes.push_back({due, {}});
      writes.back().bytes += byte;
    }
    return writes;
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: it uses the members above
};

// The NGR current of every accepted packet, and a hold of the user-interface thread inside the
// handling of one (the first, unless told), as a slow repaint or datalog write would hold it.
struct AcceptedCurrents {
  AcceptedCurrents(LinkMonitor& monitor, std::chrono::milliseconds hold,
                   std::size_t held_packet = 1)
      : connection(QObject::connect(&monitor, &LinkMonitor::packet_accepted,
                                    [this, hold, held_packet](const AcceptedPacket& p) {
                                      currents.push_back(p.record.ngr_current);
                                      if (currents.size() == held_packet) {
                                        std::this_thread::sleep_for(hold);
                                      }
                                    })) {}
  ~AcceptedCurrents() { QObject::disconnect(connection); }
  AcceptedCurrents(const AcceptedCurrents&) = delete;
  AcceptedCurrents& operator=(const AcceptedCurrents&) = delete;

  static std::vector<int> from_one_to(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 1);
    return v;
  }
  std::vector<int> currents;
  QMetaObject::Connection connection;
};

TEST_F(LinkMonitorTest, AUserInterfaceThreadThatIsLateLosesNoPacketAndKeepsItsFraming) {
  using std::chrono::milliseconds;
  // The relay sends a packet every 30 ms; the window is late, in the first packet's handling
  // alone or also before it takes in what arrived, while the next packets come with the line
  // pausing between them. Whatever is queued after a packet then is the next packet. (The
  // pauses are long enough for the watcher to see on a machine busy with other work.)
  struct Case {
    milliseconds loop_held;  // the event loop not run at all after the relay starts
    milliseconds handler_held;
  };
  for (const Case c :
       {Case{milliseconds(0), milliseconds(80)}, Case{milliseconds(100), milliseconds(70)}}) {
    SCOPED_TRACE(c.loop_held.count());
    PtyPair pty;
    connect_to(pty.path());
    const SyncState& link = peer_.sync();
    AcceptedCurrents accepted(monitor_, c.handler_held);
    constexpr int packets = 8;
    {
      ScheduledRelay relay(pty, ScheduledRelay::packets(packets, milliseconds(30)));
      std::this_thread::sleep_for(c.loop_held);
      ASSERT_TRUE(spin_until([&] { return relay.done(); }));
      ASSERT_TRUE(spin_until([&] { return link.syncing || accepted.currents.size() >= packets; }));
    }
    EXPECT_EQ(accepted.currents, AcceptedCurrents::from_one_to(packets));
    EXPECT_TRUE(link.accepting);
    EXPECT_FALSE(link.syncing);
    EXPECT_TRUE(peer_.ComDataPacket1().Buffer().empty());
    monitor_.Go_Offline();
  }
}

TEST_F(LinkMonitorTest, ASenderHeldUpInsideAPacketWhileTheWindowIsLateCostsNoPacket) {
  using std::chrono::milliseconds;
  // The third packet stops after 3 bytes for 10 ms, and the sender then catches up: the rest
  // of it and the whole fourth in one go, with no pause where the third ends. The window is
  // late with the third, so the fifth is queued behind it. The only pause inside the third is
  // no lost framing: the pauses after the fourth and the others fall on packet boundaries.
  std::vector<ScheduledRelay::Write> writes = ScheduledRelay::packets(8, milliseconds(30));
  const std::string third = writes[2].bytes;
  writes[2].bytes = third.substr(0, 3);
  writes[3] = {writes[2].at + milliseconds(10), third.substr(3) + writes[3].bytes};
  PtyPair pty;
  connect_to(pty.path());
  const SyncState& link = peer_.sync();
  AcceptedCurrents accepted(monitor_, milliseconds(50), 3);
  {
    ScheduledRelay relay(pty, writes);
    ASSERT_TRUE(spin_until([&] { return relay.done(); }));
    ASSERT_TRUE(spin_until([&] { return link.syncing || accepted.currents.size() >= 8; }));
  }
  EXPECT_EQ(accepted.currents, AcceptedCurrents::from_one_to(8));
  EXPECT_FALSE(link.syncing);
  EXPECT_TRUE(link.accepting);
}

TEST_F(LinkMonitorTest, PacketsThatArriveBackToBackAfterAPauseKeepTheirFraming) {
  using std::chrono::milliseconds;
  // After three packets with pauses, 60 follow 1 ms apart, too close for a pause (the quiet
  // time is about 2 ms): a sender or a line that caught up. The window takes 1 ms over each, so
  // it reads the run in pieces while it goes on, with bytes queued behind a packet; soon the
  // last pause lies further back than the framing check looks, and none lies at a wrong place.
  constexpr std::size_t total = 64;
  std::vector<ScheduledRelay::Write> writes = ScheduledRelay::packets(total, milliseconds(30));
  for (std::size_t i = 3; i + 1 < total; ++i) writes[i].at = writes[3].at + milliseconds(i - 3);
  writes[total - 1].at = writes[total - 2].at + milliseconds(30);
  PtyPair pty;
  connect_to(pty.path());
  const SyncState& link = peer_.sync();
  std::vector<int> currents;
  const QMetaObject::Connection slow = QObject::connect(
      &monitor_, &LinkMonitor::packet_accepted, [&currents](const AcceptedPacket& p) {
        currents.push_back(p.record.ngr_current);
        if (currents.size() >= 4) std::this_thread::sleep_for(milliseconds(1));
      });
  {
    ScheduledRelay relay(pty, writes);
    ASSERT_TRUE(spin_until([&] { return relay.done(); }));
    ASSERT_TRUE(spin_until([&] { return link.syncing || currents.size() >= total; }));
  }
  QObject::disconnect(slow);
  EXPECT_EQ(currents, AcceptedCurrents::from_one_to(static_cast<int>(total)));
  EXPECT_FALSE(link.syncing);
  EXPECT_TRUE(link.accepting);
}

TEST_F(LinkMonitorTest, ACutPacketIsFoundAtOnceThoughTheUserInterfaceThreadIsLate) {
  using std::chrono::milliseconds;
  PtyPair pty;
  connect_to(pty.path());
  const SyncState& link = peer_.sync();
  pty.write(packet_with(0x07).substr(0, 10));
  ASSERT_TRUE(spin_until([&] { return peer_.ComDataPacket1().Buffer().size() == 10; }));

  // Whole packets follow, with pauses, while the handling of the first (the cut one and the
  // start of the next) holds this thread: the bytes queued behind it are not explained by a
  // pause where it ended.
  AcceptedCurrents accepted(monitor_, milliseconds(80));
  bool resynced_after_first = false;
  {
    ScheduledRelay relay(pty, ScheduledRelay::packets(6, milliseconds(30)));
    ASSERT_TRUE(spin_until([&] { return link.syncing; }));
    resynced_after_first = accepted.currents.size() == 1;
    ASSERT_TRUE(spin_until([&] { return relay.done(); }));
  }
  EXPECT_TRUE(resynced_after_first) << "found after " << accepted.currents.size() << " packets";
  ASSERT_TRUE(spin_until([&] { return link.accepting; }));
  pty.write(packet_with(0x09, 77));
  ASSERT_TRUE(spin_until([&] { return peer_.record().ngr_current == 77; }));
  EXPECT_EQ(peer_.record().firmware_version, 9);
  EXPECT_TRUE(link.accepting);
}

TEST_F(LinkMonitorTest, AStreamDeliveredIn16MsChunksStaysInStep) {
  using std::chrono::microseconds;
  PtyPair pty;
  connect_to(pty.path());
  const SyncState& link = peer_.sync();
  AcceptedCurrents accepted(monitor_, std::chrono::milliseconds(0));
  // 80 packets/s paced at 38400 baud (6.25 ms idle after each), seen through a 16 ms latency
  // timer: the pauses the watcher sees are the adapter's, most of them inside packets.
  constexpr int packets = 80;
  {
    ScheduledRelay relay(
        pty, ScheduledRelay::chunked(packets, microseconds(12'500), microseconds(16'000)));
    ASSERT_TRUE(spin_until([&] { return relay.done(); }));
    ASSERT_TRUE(spin_until([&] { return link.syncing || accepted.currents.size() >= packets; }));
  }
  EXPECT_EQ(accepted.currents, AcceptedCurrents::from_one_to(packets));
  EXPECT_TRUE(link.accepting);
  EXPECT_FALSE(link.syncing);
}

TEST_F(LinkMonitorTest, TenSilenceTicksKeepTheLinkTheEleventhTakesItOffline) {
  PtyPair pty;  // a line that stays silent
  connect_to(pty.path());
  feed(packet_with(0x07));
  feed(packet_with(0x07));
  ASSERT_EQ(peer_.counters().display_count, 2);

  for (int tick = 1; tick <= 10; ++tick) {
    peer_.status_TimerTimer();
    EXPECT_TRUE(monitor_.link_enabled());
    EXPECT_EQ(peer_.silence_ms(), 3000 * tick);
    EXPECT_EQ(view_.net, NetStatus::Connecting);
    EXPECT_EQ(peer_.counters().display_count, 0);
  }
  EXPECT_TRUE(view_.message_boxes.empty());
  EXPECT_TRUE(peer_.ComPort1().Connected());

  view_.log.clear();
  peer_.status_TimerTimer();
  ASSERT_EQ(view_.message_boxes.size(), 1u);
  EXPECT_EQ(view_.message_boxes[0].text,
            "There were no communications for 30 seconds.\nThe unit has been disconnected.");
  EXPECT_EQ(view_.message_boxes[0].caption, "Communications Error");
  EXPECT_EQ(view_.log.front(), "net Connecting");
  EXPECT_EQ(view_.log[1], "message_box");
  EXPECT_EQ(view_.log.back(), "clear_display");
  EXPECT_FALSE(monitor_.link_enabled());
  EXPECT_FALSE(peer_.ComPort1().Connected());
  EXPECT_EQ(view_.net, NetStatus::Offline);
}

TEST_F(LinkMonitorTest, APacketAfterSilenceIsCountedButOnlyTheNextIsShown) {
  PtyPair pty;
  connect_to(pty.path());
  feed(packet_with(0x07));
  feed(packet_with(0x07));
  peer_.status_TimerTimer();
  const int refreshes = view_.refreshes;

  feed(packet_with(0x07));
  EXPECT_EQ(view_.net, NetStatus::Online);
  EXPECT_EQ(peer_.silence_ms(), 0);
  EXPECT_EQ(view_.refreshes, refreshes);
  EXPECT_EQ(peer_.counters().packet_count, 3);
  feed(packet_with(0x07));
  EXPECT_EQ(view_.refreshes, refreshes + 1);
}

TEST_F(LinkMonitorTest, GoOfflineDoesItsStepsInOrder) {
  PtyPair pty;
  connect_to(pty.path());
  view_.log.clear();
  click();
  const std::vector<std::string> expected{
      "comm_button Enable",    "port_selector on", "version ",
      "network " + pty.path(), "net OFFLINE",      "unit_selector shown",
      "select_unit 0",         "panels on",        "clear_display"};
  EXPECT_EQ(view_.log, expected);
  EXPECT_FALSE(peer_.ComPort1().Connected());
  EXPECT_FALSE(peer_.Timer1().isActive());
  EXPECT_FALSE(peer_.status_timer_running());
  EXPECT_FALSE(peer_.sync().syncing);
  EXPECT_TRUE(peer_.record().model_flag);
}

TEST_F(LinkMonitorTest, GoingOfflineAfterEachVariantKeepsAVariantTheRestCanUse) {
  struct Case {
    int32_t last_variant;
    int selector_index;
    int32_t unit_variant;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, -1, 1}, Case{2, -1, 2}}) {
    peer_.counters().last_variant = c.last_variant;
    peer_.record().unit_variant = c.last_variant;
    peer_.record().model_flag = false;
    monitor_.Go_Offline();
    EXPECT_EQ(view_.unit_index, c.selector_index) << c.last_variant;
    EXPECT_EQ(peer_.record().unit_variant, c.unit_variant) << c.last_variant;
    EXPECT_TRUE(peer_.record().model_flag);
  }
}

TEST_F(LinkMonitorTest, ReconnectingToTheSameHvUnitKeepsTheSystemParameters) {
  PtyPair pty;
  peer_.counters().last_variant = 1;
  monitor_.Go_Offline();  // after a DX-410HV: the selector shows no entry
  settings_.ct_selected = true;
  settings_.voltage_selected = true;
  connect_to(pty.path());
  EXPECT_EQ(peer_.counters().last_variant, 1);
  feed(packet_with(0x87));
  feed(packet_with(0x87));
  EXPECT_TRUE(settings_.ct_selected);
  EXPECT_TRUE(settings_.voltage_selected);
  EXPECT_FALSE(view_.settings_changed);
}

TEST_F(LinkMonitorTest, AFailedConnectExplainsWhyAndRebuildsTheList) {
  PtyPair pty;
  ASSERT_TRUE(list_ports({pty.path()}));
  TComPort other;
  other.SetPort(QString::fromStdString(pty.path()));
  other.Open();

  view_.log.clear();
  click();
  ASSERT_EQ(view_.system_messages.size(), 1u);
  EXPECT_EQ(view_.system_messages[0].text, "Cannot Open ComPort.\nDevice or resource busy");
  EXPECT_EQ(view_.system_messages[0].caption, "error");
  EXPECT_EQ(view_.log.front(), "system_message");
  EXPECT_EQ(view_.log.back(), "port_entries 1");
  EXPECT_FALSE(monitor_.link_enabled());
  EXPECT_EQ(view_.net, NetStatus::Offline);
  EXPECT_EQ(view_.network, pty.path());
  EXPECT_EQ(view_.entries, std::vector<std::string>{pty.path() + "  (in use)"});
  EXPECT_EQ(settings_.port, pty.path() + "  (in use)");

  // The marked entry names the same port, which opens once the other program lets go.
  other.Close();
  click();
  EXPECT_TRUE(monitor_.link_enabled());
  EXPECT_EQ(view_.network, pty.path());
  EXPECT_EQ(view_.system_messages.size(), 1u);
}

TEST_F(LinkMonitorTest, ChoosingAnEntryNamesItsPortAndMarksTheSettingsChanged) {
  view_.entries = {"  /dev/ttyUSB0  (in use)"};
  view_.selected = 0;
  monitor_.comport_CBChange(view_.port_text());
  EXPECT_EQ(view_.network, "/dev/ttyUSB0");
  EXPECT_EQ(settings_.port, "  /dev/ttyUSB0  (in use)");
  EXPECT_TRUE(view_.settings_changed);
}

TEST_F(LinkMonitorTest, AVariantChangeBetweenDisplayedPacketsClearsTheSystemParameters) {
  peer_.counters().display_count = 1;
  settings_.ct_selected = true;
  settings_.voltage_selected = true;

  feed(packet_with(0x07));  // DX-410, as last seen
  EXPECT_TRUE(settings_.ct_selected);
  EXPECT_TRUE(settings_.voltage_selected);
  EXPECT_FALSE(view_.settings_changed);

  feed(packet_with(0xC5));  // bit 7 wins: DX-410HV, firmware 5
  EXPECT_FALSE(settings_.ct_selected);
  EXPECT_FALSE(settings_.voltage_selected);
  EXPECT_TRUE(view_.settings_changed);
  EXPECT_EQ(peer_.counters().last_variant, 1);
  EXPECT_EQ(peer_.record().unit_variant, 1);
  EXPECT_FALSE(peer_.record().model_flag);
  EXPECT_EQ(peer_.record().firmware_version, 5);
  EXPECT_EQ(view_.unit, "DX-410HV");

  settings_.ct_selected = true;
  feed(packet_with(0x85));
  EXPECT_TRUE(settings_.ct_selected);
}

TEST_F(LinkMonitorTest, ThePacketCountWrapsAfterShowing9999999) {
  peer_.counters().display_count = 1;
  peer_.counters().packet_count = 9999998;
  feed(packet_with(0x07));
  EXPECT_EQ(view_.packets, "Packets: 9999999");
  EXPECT_EQ(peer_.counters().packet_count, 0);
  feed(packet_with(0x07));
  EXPECT_EQ(view_.packets, "Packets: 0000001");
}

TEST_F(LinkMonitorTest, FlashShowsReadingThenSavingThenNothingAndStops) {
  settings_.datalog_enable = true;
  settings_.save_rate = 1;
  feed(packet_with(0x07));
  ASSERT_TRUE(peer_.save_flash());

  struct Step {
    const char* read;
    const char* save;
    bool timer;
  };
  const Step steps[] = {{"READING", "", true}, {"", "SAVING", true}, {"", "", false}};
  for (const Step& s : steps) {
    EXPECT_EQ(view_.read, s.read);
    EXPECT_EQ(view_.save, s.save);
    EXPECT_EQ(peer_.flash_running(), s.timer);
    peer_.Flash_Interval();  // the LED_Timer tick
  }
}

TEST_F(LinkMonitorTest, ARejectedDeliveryWhileSynchronisingBlanksAndCountsNothing) {
  PtyPair pty;
  ASSERT_TRUE(list_ports({pty.path()}));
  click();
  ASSERT_TRUE(peer_.sync().syncing);
  const int clears = view_.clears;
  pty.write(std::string(1024, '\x55'));

  ASSERT_TRUE(spin_until([&] { return view_.clears > clears; }));
  EXPECT_EQ(peer_.counters().packet_count, 0);
  EXPECT_EQ(peer_.counters().save_count, 0);
  EXPECT_EQ(peer_.counters().display_count, 0);
  EXPECT_EQ(view_.refreshes, 0);
  EXPECT_TRUE(monitor_.link_enabled());

  // The line goes quiet again: the synchronisation completes.
  ASSERT_TRUE(spin_until([&] { return peer_.sync().accepting; }));
}

TEST_F(LinkMonitorTest, AnUnpluggedRelayEndsTheWatcherAndTheSilenceTakesTheLinkOffline) {
  const int threads = thread_count();
  RelaySim sim({"--rate", relay_rate});
  connect_to(sim.path());
  ASSERT_TRUE(wait_packets(2));
  ASSERT_GT(thread_count(), threads);

  sim.kill();
  ASSERT_TRUE(spin_until([&] { return thread_count() == threads; }));
  EXPECT_TRUE(peer_.ComPort1().Connected());

  const double before = process_cpu_seconds();
  QEventLoop idle;
  QTimer::singleShot(1000, &idle, &QEventLoop::quit);
  idle.exec();
  EXPECT_LT(process_cpu_seconds() - before, 0.05);
  EXPECT_TRUE(monitor_.link_enabled());

  for (int tick = 0; tick < 11; ++tick) peer_.status_TimerTimer();
  EXPECT_EQ(view_.message_boxes.size(), 1u);
  EXPECT_FALSE(monitor_.link_enabled());
  EXPECT_FALSE(peer_.ComPort1().Connected());
}

}  // namespace
}  // namespace hxt
