// The whole monitor against the relay simulator on a pseudo-terminal: the real window, the real
// serial layer and the real datalog. The simulator encodes its packets with its own code, so
// what the pages show checks the program's decoding and tables from outside.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/main_form.h"
#include "app/program_start.h"
#include "controls/message_box.h"
#include "display/colors.h"
#include "display/details_page.h"
#include "display/event_list.h"
#include "display/main_page.h"
#include "display/panel_button.h"
#include "display/status_bar.h"
#include "display/trends_panel.h"
#include "events/events_file.h"
#include "events/trend_recorder.h"
#include "monitor/link_monitor.h"
#include "relay_sim/relay_packet.h"
#include "relay_sim/scenario.h"
#include "support/main_form_peer.h"
#include "support/modal_driver.h"
#include "support/private_user_folders.h"

namespace hxt {
namespace {

namespace fs = std::filesystem;
namespace rs = relay_sim;

struct TestEnvironment : PrivateUserFolders {
  fs::path data_dir = make_temp_dir("hxt-e2e-data-XXXXXX");

  TestEnvironment() : PrivateUserFolders("hxt-e2e") {}
  ~TestEnvironment() {
    std::error_code ignored;
    fs::remove_all(data_dir, ignored);
  }
};

const TestEnvironment& environment() {
  static const TestEnvironment env;
  return env;
}
[[maybe_unused]] const TestEnvironment& environment_before_main = environment();

// Waits, running the event loop, until `done` holds; the deadline only keeps a broken run from
// hanging the suite.
bool wait_until(const std::function<bool()>& done, int deadline_ms = 60000) {
  QDeadlineTimer deadline(deadline_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(2);
  }
  return true;
}

// hxt8120-relay-sim on a new pseudo-terminal, stopped with SIGTERM when the test ends.
class Simulator {
 public:
  explicit Simulator(const QStringList& args) {
    process_.start(QCoreApplication::applicationDirPath() + "/hxt8120-relay-sim", args);
    if (!process_.waitForStarted()) return;
    while (!process_.canReadLine() && process_.waitForReadyRead(30000)) {
    }
    path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
  }
  ~Simulator() {
    process_.terminate();
    if (!process_.waitForFinished(30000)) process_.kill();
  }
  const QString& path() const { return path_; }

 private:
  QProcess process_;
  QString path_;
};

QString text_of(TMainForm& w, const char* name) {
  auto* label = w.findChild<QLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// Shown on its page, whichever page is up: a hidden row keeps its place but is not drawn.
bool shown(TMainForm& w, const char* name) {
  auto* widget = w.findChild<QWidget*>(QString::fromLatin1(name));
  return widget != nullptr && !widget->isHidden();
}

// A relay behind an adapter that can be unplugged: socat's pseudo-terminal pair, the simulator
// on one end at 20 packets a second.
struct UnpluggableRelay {
  UnpluggableRelay() : relay(dir.path() + "/relay"), simdev(dir.path() + "/simdev") {}
  ~UnpluggableRelay() { unplug(); }
  void plug_in() {
    socat.start("socat",
                {"pty,link=" + relay + ",raw,echo=0", "pty,link=" + simdev + ",raw,echo=0"});
    ASSERT_TRUE(socat.waitForStarted());
    ASSERT_TRUE(wait_until([&] { return QFile::exists(relay) && QFile::exists(simdev); }));
    sim.start(QCoreApplication::applicationDirPath() + "/hxt8120-relay-sim",
              {"--device", simdev, "--rate", "20"});
    ASSERT_TRUE(sim.waitForStarted());
  }
  void unplug() {
    sim.kill();
    sim.waitForFinished();
    socat.terminate();
    socat.waitForFinished();
  }
  QTemporaryDir dir;
  const QString relay;
  const QString simdev;
  QProcess socat, sim;
};

class MonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    fs::remove_all(environment().config_home / "Norvane", ignored);
    window_ = std::make_unique<TMainForm>();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void TearDown() override {
    window_->working_settings().show_prompt = false;  // no exit prompt to answer
    window_->close();
    window_.reset();
  }

  // Offers `path` in the port list as the simulator's users do, picks it and presses Enable.
  void connect_to(const QString& path) {
    ::setenv("HXT8120_EXTRA_PORTS", path.toLocal8Bit().constData(), 1);
    QComboBox* ports = window_->Main_Panel->comport_CB;
    QTest::mouseClick(ports, Qt::LeftButton);  // opening the list probes the ports again
    ports->hidePopup();
    const int index = ports->findText(path);
    ASSERT_GE(index, 0) << path.toStdString();
    ports->setCurrentIndex(index);
    emit ports->activated(index);
    QTest::mouseClick(window_->Main_Panel->Comm_Button, Qt::LeftButton);
    ASSERT_EQ(window_->Main_Panel->Comm_Button->text(), "Disable");
  }

  // The packet period whose values the pages show, from the record head the relay counts with.
  int64_t shown_index() { return text_of(*window_, "detail_recordhead_E").toLongLong(); }

  bool displaying() { return !window_->Status_P->version_P->text().isEmpty(); }
  // Connected to the adapter's relay, packets shown, with the automatic reconnect on.
  void show_with_automatic_reconnect(UnpluggableRelay& adapter) {
    ASSERT_TRUE(adapter.dir.isValid());
    window_->working_settings().auto_reconnect = true;
    window_->apply_reconnect_setting();
    adapter.plug_in();
    connect_to(adapter.relay);
    ASSERT_TRUE(wait_until([this] { return displaying(); }));
  }

  std::unique_ptr<TMainForm> window_;
};

struct Variant {
  const char* name;
  QStringList args;
  int unit_variant;
  bool model_flag;
  const char* unit;
  const char* gf_time;     // code 3
  const char* gf_setting;  // code 5, with no CT chosen
  const char* gf_time_caption;
  const char* current_caption;
  bool pulse_shown;
  bool trip_mode_shown;
  bool k1_function_shown;
  bool ct_latch_shown;
};

void PrintTo(const Variant& v, std::ostream* out) {
  *out << v.name;
}

class VariantTest : public MonitorTest, public testing::WithParamInterface<Variant> {};

// The steady scenario's settings and flags, in the texts the relay's manual gives them.
const std::map<std::string, QString> steady_texts{
    {"main_pulsetime_E", "1.4"},
    {"detail_pulsetime_E", "1.4"},
    {"main_config0_E", "Latching"},
    {"PA0_E", "Latching"},
    {"main_config1_E", "Latching"},
    {"PA1_E", "Latching"},
    {"main_config2_E", "100 K"},
    {"PA2_E", "100 K"},
    {"main_config3_E", "60 Hz"},
    {"PA3_E", "60 Hz"},
    {"main_config4_E", "Fail Safe"},
    {"PA4_E", "Fail Safe"},
    {"main_config5_E", "Trip"},
    {"PA5_E", "Trip"},
    {"PA6_E", "0"},
    {"PA7_E", "0"},
    {"main_tripstat0_E", "No Trip"},
    {"main_tripstat1_E", "No Trip"},
    {"T0_E", "No Trip"},
    {"T1_E", "No Trip"},
    {"T2_E", "OK"},
    {"T3_E", "OK"},
    {"T4_E", "No Trip"},
    {"T5_E", "OK"},
    {"T6_E", "OK"},
    {"T7_E", "No Trip"},
    {"S0_E", "None"},
    {"S1_E", "None"},
    {"S2_E", "0"},
    {"S3_E", "0"},
    {"S4_E", "None"},
    {"S5_E", "0"},
    {"S6_E", "None"},
    {"S7_E", "No Trip"},
    {"main_S7_E", "No Trip"},
    {"PG0_E", "Positive"},
    {"PG1_E", "Off"},
    {"PG2_E", "Off"},
    {"PG3_E", "Off"},
    {"PG4_E", "Closed"},
    {"PG5_E", "Closed"},
    {"PG6_E", "Off"},
    {"PG7_E", "0"},
    {"PH0_E", "0"},
    {"PH1_E", "Off"},
    {"PH2_E", "Off"},
    {"PH3_E", "Off"},
    {"PH4_E", "0"},
    {"PH5_E", "Healthy"},
    {"PH6_E", "0"},
    {"PH7_E", "0"},
    {"main_portH5_E", "Healthy"},
    {"main_current_E", "Not Configured"},
    {"detail_current_E", "Not Configured"},
    {"main_voltage_E", "Not Configured"},
    {"detail_voltage_E", "Not Configured"},
};

// The numbers of one packet period, as the simulator encoded them.
std::map<std::string, QString> numbers_of(const rs::RelayFields& f) {
  const auto n = [](int value) { return QString::number(value); };
  return {{"main_ngrcal_E", n(f.ngr_cal)},
          {"detail_ngrcal_E", n(f.ngr_cal)},
          {"main_ngrcurrent_E", n(f.ngr_current)},
          {"detail_ngrcurrent_E", n(f.ngr_current)},
          {"main_ngrvoltage_E", n(f.ngr_voltage)},
          {"detail_ngrvoltage_E", n(f.ngr_voltage)},
          {"main_ngrchange_E", n(f.ngr_change)},
          {"detail_ngrchange_E", n(f.ngr_change)},
          {"detail_relaystatus_E", n(f.relay_status)},
          {"detail_switches_E", n(f.switches)},
          {"detail_recordhead_E", n(f.record_head)},
          {"detail_netmode_E", n(f.net_mode)},
          {"detail_netgftime_E", n(f.net_gf_time)},
          {"detail_netgfsetting_E", n(f.net_gf_setting)},
          {"detail_netpulsetime_E", n(f.net_pulse_time)},
          {"detail_netswitches_E", n(f.net_switches)}};
}

rs::Scenario steady(const Variant& v) {
  rs::ScenarioConfig config;
  config.unit_variant = v.unit_variant;
  config.model_flag = v.model_flag;
  return rs::Scenario(config);
}

TEST_P(VariantTest, SecondPacketShowsOnBothPagesWithTheUnitsTexts) {
  const Variant& v = GetParam();
  Simulator sim(v.args);
  ASSERT_FALSE(sim.path().isEmpty());
  connect_to(sim.path());
  EXPECT_EQ(window_->Status_P->netstatus_P->text(), "Connecting");
  EXPECT_FALSE(window_->Status_P->unit_type_CB->isVisible());

  ASSERT_TRUE(wait_until([this] { return displaying(); }));
  // The first accepted packet is counted but not shown; the second is shown with its count.
  EXPECT_EQ(window_->Status_P->packetcount_P->text(), "Packets: 0000002");
  EXPECT_EQ(window_->Status_P->netstatus_P->text(), "ONLINE");
  EXPECT_EQ(window_->Status_P->netstatus_P->palette().color(QPalette::WindowText), indicator_lime);
  EXPECT_EQ(window_->Status_P->unit_P->text(), v.unit);
  EXPECT_EQ(window_->Status_P->version_P->text(), "Firmware Version: 7");
  EXPECT_EQ(window_->Status_P->network_P->text(), sim.path());
  EXPECT_TRUE(window_->Status_P->voltage_P->isEnabled());

  std::map<std::string, QString> expected = steady_texts;
  for (const char* gf : {"main_gftime_E", "detail_gftime_E"}) expected[gf] = v.gf_time;
  for (const char* gf : {"main_gfsetting_E", "detail_gfsetting_E"}) expected[gf] = v.gf_setting;
  expected.merge(numbers_of(steady(v).fields(shown_index())));
  for (const auto& [name, text] : expected) {
    EXPECT_EQ(text_of(*window_, name.c_str()), text) << name;
  }

  for (const char* caption : {"main_gftime_L", "detail_gftime_L"}) {
    EXPECT_EQ(text_of(*window_, caption), v.gf_time_caption) << caption;
  }
  for (const char* caption : {"main_current_L", "detail_current_L"}) {
    EXPECT_EQ(text_of(*window_, caption), v.current_caption) << caption;
  }
  EXPECT_EQ(shown(*window_, "main_pulsetime_E"), v.pulse_shown);
  EXPECT_EQ(shown(*window_, "detail_netpulsetime_E"), v.pulse_shown);
  EXPECT_EQ(shown(*window_, "PG6_E"), v.pulse_shown);
  EXPECT_EQ(shown(*window_, "main_config4_E"), v.trip_mode_shown);
  EXPECT_EQ(shown(*window_, "main_config5_E"), v.k1_function_shown);
  EXPECT_EQ(shown(*window_, "main_S7_E"), v.ct_latch_shown);
  EXPECT_EQ(shown(*window_, "S6_E"), v.ct_latch_shown);

  // Disconnecting blanks the pages and gives the unit selector back.
  QTest::mouseClick(window_->Main_Panel->Comm_Button, Qt::LeftButton);
  EXPECT_EQ(window_->Status_P->netstatus_P->text(), "OFFLINE");
  EXPECT_EQ(text_of(*window_, "main_ngrcal_E"), "-----");
  EXPECT_TRUE(window_->Status_P->unit_type_CB->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Units, VariantTest,
                         testing::Values(Variant{"DX410",
                                                 {"--variant", "0"},
                                                 0,
                                                 false,
                                                 "DX-410",
                                                 "0.4",
                                                 "15",
                                                 "GF Trip Time (s)",
                                                 "*NGR Current (A)",
                                                 true,
                                                 true,
                                                 true,
                                                 false},
                                         Variant{"DX410HV",
                                                 {"--variant", "1"},
                                                 1,
                                                 false,
                                                 "DX-410HV",
                                                 "0.4",
                                                 "15",
                                                 "GF Trip Time (s)",
                                                 "*NGR Current (A)",
                                                 false,
                                                 true,
                                                 false,
                                                 false},
                                         Variant{"DX410AU",
                                                 {"--variant", "2"},
                                                 2,
                                                 false,
                                                 "DX-410AU",
                                                 "0.16",
                                                 "750 mA",
                                                 "EF Trip Time (s)",
                                                 "*NER Current (A)",
                                                 false,
                                                 false,
                                                 false,
                                                 true},
                                         Variant{"MRX7410",
                                                 {"--mrx"},
                                                 0,
                                                 true,
                                                 "MRX-7410",
                                                 "0.4",
                                                 "15",
                                                 "GF Trip Time (s)",
                                                 "*NGR Current (A)",
                                                 true,
                                                 true,
                                                 true,
                                                 false}),
                         [](const testing::TestParamInfo<Variant>& info) {
                           return std::string(info.param.name);
                         });

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + separator.size()) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The 21 columns of the line the datalog writes for the steady scenario's packet `head`.
std::vector<std::string> steady_line(const std::string& time, int head) {
  static const rs::Scenario scenario{rs::ScenarioConfig{}};
  const rs::RelayFields f = scenario.fields(head);
  return {time,
          "0.4",
          "15",
          "1.4",
          std::to_string(f.ngr_cal),
          std::to_string(f.ngr_current),
          std::to_string(f.ngr_voltage),
          std::to_string(f.ngr_change),
          "1",
          "51",
          std::to_string(head),
          "1",
          "3",
          "5",
          "2",
          "51",
          "00",
          "00",
          "33",
          "40",
          "20"};
}

// The trip bits of a DX-410's trip status and the words the Details page gives them.
struct TripBit {
  int bit;
  const char* text;
};
constexpr TripBit dx410_trip_bits[] = {{0, "Ground Fault trip set"},
                                       {1, "Resistor Fault trip set"},
                                       {4, "Voltage trip set"},
                                       {7, "Remote Trip set"}};

// The trips scenario sets one flag bit per packet: the program, as it starts (monitor, trend
// recorder, events file beside the datalog, the Trends page's event list), must have each trip
// in the list and in the file before the next packet is taken, and the same trips in both.
TEST(TripsEndToEnd, EveryTripReachesTheEventListAndTheEventsFileWithinOnePacket) {
  std::error_code ignored;
  fs::remove_all(environment().config_home / "Norvane", ignored);
  const fs::path folder = environment().data_dir / "trips";
  fs::create_directories(folder);
  int argc = 1;
  char name[] = "test_monitor_e2e";
  char* argv[] = {name, nullptr};
  ProgramStart start(argc, argv);
  TMainForm& window = start.show_window();
  WorkingSettings& settings = window.working_settings();
  settings.show_prompt = false;
  settings.datalog_enable = true;
  settings.FileName = (folder / "site").string();
  const std::string events_path = events_file_name(settings.FileName);

  const EventTableModel& list = start.trends().Events->model();
  const auto listed = [&list](const QString& text) {
    int n = 0;
    for (int row = 0; row < list.rowCount(); ++row) {
      n += list.index(row, EventTableModel::TextColumn).data().toString() == text ? 1 : 0;
    }
    return n;
  };
  const auto in_file = [&events_path](const std::string& text) {
    std::ifstream in(events_path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int n = 0;
    for (std::size_t at = content.find("\tTrip\t" + text + "\r\n"); at != std::string::npos;
         at = content.find("\tTrip\t" + text + "\r\n", at + 1)) {
      ++n;
    }
    return n;
  };

  // After the program's own listeners, every accepted packet: first what the last one set must
  // be there by now, then what this one sets.
  std::map<std::string, int> expected;  // trip text: how many so far
  std::vector<std::string> pending;
  std::vector<std::string> late;
  int packets = 0;
  int trips = 0;
  int32_t last_status = 0;
  QObject::connect(&window.link_monitor(), &LinkMonitor::packet_accepted, &window,
                   [&](const AcceptedPacket& packet) {
                     for (const std::string& text : pending) {
                       const QString q = QString::fromStdString(text);
                       if (listed(q) != expected[text] || in_file(text) != expected[text]) {
                         late.push_back(text + " at packet " + std::to_string(packets));
                       }
                     }
                     pending.clear();
                     const int32_t status = packet.record.trip_status;
                     if (packets++ > 0) {  // the first packet is the baseline
                       for (const TripBit& b : dx410_trip_bits) {
                         const int32_t mask = 1 << b.bit;
                         if ((status & mask) && !(last_status & mask)) {
                           ++expected[b.text];
                           pending.push_back(b.text);
                           ++trips;
                         }
                       }
                     }
                     last_status = status;
                   });

  Simulator sim({"--scenario", "trips", "--rate", "20"});
  ASSERT_FALSE(sim.path().isEmpty());
  ASSERT_TRUE(start.connect_to(sim.path()));
  // Two rounds of the forty flag bits: each trip twice.
  ASSERT_TRUE(wait_until([&] { return trips >= 8 && pending.empty(); }, 60000))
      << trips << " trips";
  window.Comm_ButtonClick();
  EXPECT_TRUE(late.empty()) << late.front();
  for (const TripBit& b : dx410_trip_bits) EXPECT_GE(expected[b.text], 2) << b.text;

  // The same trips, at the same times, in the list and in the file, in order.
  std::vector<std::string> from_list;
  for (int row = list.rowCount() - 1; row >= 0; --row) {  // the list shows the newest first
    const Event& e = list.event_at(row);
    if (e.kind != EventKind::Trip) continue;
    from_list.push_back(format_event_time(e.time_ms) + "\t" + e.unit + "\t" + e.text);
  }
  std::vector<std::string> from_file;
  std::ifstream in(events_path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> cols = split(line, "\t");
    if (cols.size() != 4 || cols[2] != "Trip") continue;
    ASSERT_TRUE(cols[3].ends_with('\r')) << line;
    from_file.push_back(cols[0] + "\t" + cols[1] + "\t" + cols[3].substr(0, cols[3].size() - 1));
  }
  EXPECT_GE(from_list.size(), 8u);
  EXPECT_EQ(from_list, from_file);
}

TEST_F(MonitorTest, ConnectWritesAHeaderBlockThenOneLineForEverySecondPacket) {
  const fs::path folder = environment().data_dir / "datalog";
  fs::create_directories(folder);
  WorkingSettings& settings = window_->working_settings();
  settings.datalog_enable = true;
  settings.save_rate = 2;
  settings.FileName = (folder / "site").string();

  Simulator sim({"--rate", "8"});
  connect_to(sim.path());
  const auto log_file = [&folder]() -> fs::path {
    for (const auto& entry : fs::directory_iterator(folder)) return entry.path();
    return {};
  };
  const auto lines_written = [&log_file] {
    const fs::path file = log_file();
    if (file.empty()) return std::size_t{0};
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return split(text, "\r\n").size() - 1;
  };
  ASSERT_TRUE(wait_until([&] { return lines_written() >= 3 + 4; }));
  QTest::mouseClick(window_->Main_Panel->Comm_Button, Qt::LeftButton);

  const fs::path file = log_file();
  EXPECT_EQ(file.filename().string().substr(0, 5), "site_");
  EXPECT_EQ(file.extension().string(), ".txt");
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(text.ends_with("\r\n"));
  const std::vector<std::string> lines = split(text.substr(0, text.size() - 2), "\r\n");
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Data File for DX-410, Firmware Version: 7");
  EXPECT_EQ(lines[2],
            "Time\tGF Time (s)\tGF Setting (%)\tPulse Time (s)\tNGR Cal (ohms)\tNGR Current (%)"
            "\tNGR Voltage (%)\tNGR Change (ohms)\tRelay Status (int)\tSwitches (int)\tRecordHead"
            "\tNet Mode\tNet GF Time\tNet GF Setting\tNet Pulse Time\tNet Switches"
            "\tTrip Status (hex)\tSetPoint Status (hex)\tPort A (hex)\tPort G (hex)"
            "\tPort H (hex)");

  int previous_head = -1;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const std::vector<std::string> cols = split(lines[i], "\t");
    ASSERT_EQ(cols.size(), 21u) << lines[i];
    EXPECT_EQ(cols[0].size(), 8u) << lines[i];
    EXPECT_EQ(cols[0][2], ':');
    const int head = std::stoi(cols[10]);
    const std::vector<std::string> expected = steady_line(cols[0], head);
    EXPECT_EQ(cols, expected) << lines[i];
    // One line for every second packet: the relay's count moves on by two between lines.
    if (previous_head >= 0) {
      EXPECT_EQ((head - previous_head + 256) % 256, 2) << lines[i];
    }
    previous_head = head;
  }
}

TEST_F(MonitorTest, CutPacketLosesTheFramingAndTheDisplayRecovers) {
  Simulator sim({"--scenario", "cut", "--after", "4", "--rate", "8"});
  connect_to(sim.path());
  MainFormPeer window(*window_);
  const SyncState& state = LinkMonitorPeer(window.link()).sync();
  ASSERT_TRUE(wait_until([&] { return state.accepting && displaying(); }));

  // A packet cut short shifts the 24-byte framing; the bytes left waiting after a packet
  // start a new synchronisation.
  ASSERT_TRUE(wait_until([&] { return state.syncing; }));
  ASSERT_TRUE(wait_until([&] { return state.accepting && !state.syncing; }));
  const int64_t before = shown_index();
  ASSERT_TRUE(wait_until([&] { return displaying() && shown_index() != before; }));

  rs::ScenarioConfig config;
  config.kind = rs::ScenarioKind::cut;
  config.every = 4;
  const rs::RelayFields f = rs::Scenario(config).fields(shown_index());
  for (const auto& [name, text] : numbers_of(f)) {
    EXPECT_EQ(text_of(*window_, name.c_str()), text) << name;
  }
  EXPECT_EQ(text_of(*window_, "main_gftime_E"), "0.4");
  EXPECT_EQ(text_of(*window_, "PA4_E"), "Fail Safe");
  EXPECT_EQ(window_->Status_P->netstatus_P->text(), "ONLINE");
}

// A bad cable or a wrong setting at the relay: for a while the line carries random bytes,
// packets cut short and packets run into noise without a pause, among whole ones. The window
// keeps answering, every line it logs is whole, and once the line is clean it takes the relay
// back and logs every packet again. HXT_NOISE_SECONDS makes the noise last longer (minutes).
TEST_F(MonitorTest, NoiseOnTheLineKeepsTheWindowAnsweringAndTheLinkComesBack) {
  const char* seconds_env = std::getenv("HXT_NOISE_SECONDS");
  const int noise_seconds = seconds_env != nullptr ? std::atoi(seconds_env) : 10;
  const fs::path folder = environment().data_dir / "noise";
  fs::remove_all(folder);
  fs::create_directories(folder);
  WorkingSettings& settings = window_->working_settings();
  settings.datalog_enable = true;
  settings.save_rate = 1;
  settings.FileName = (folder / "noise").string();

  int master = -1;
  int slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);  // unread bytes are lost
  connect_to(QString::fromLatin1(name));

  // The clean packets after the noise: their record heads tell them from every other.
  constexpr int first_clean = 200;
  constexpr int last_clean = 250;
  std::atomic<bool> noise_over{false};
  std::thread relay([&] {
    const rs::Scenario steady{rs::ScenarioConfig{}};
    const auto send = [&](const std::string& bytes) {
      if (::write(master, bytes.data(), bytes.size()) < 0) {
        // A full queue drops bytes, as a line does that nobody reads.
      }
    };
    const auto packet = [&](int index) { return rs::encode_packet(steady.fields(index)); };
    const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    for (int i = 0; i < 20; ++i, pause(50)) send(packet(i));
    std::mt19937 random(8120);
    const auto noise = [&](std::size_t n) {
      std::string bytes(n, '\0');
      for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
      return bytes;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(noise_seconds);
    // Heads 20 to 199 while the noise lasts, so that none passes for a clean packet.
    for (int k = 0; std::chrono::steady_clock::now() < end; ++k) {
      const int i = 20 + k % 180;
      switch (random() % 4) {
        case 0:
          send(noise(1 + random() % 64));
          break;
        case 1:
          send(packet(i).substr(0, 1 + random() % 23));
          break;
        case 2:
          send(noise(1 + random() % 8) + packet(i));
          break;
        default:
          send(packet(i));
          break;
      }
      pause(static_cast<int>(random() % 60));
    }
    pause(200);
    for (int i = first_clean; i <= last_clean; ++i, pause(50)) send(packet(i));
    noise_over = true;
  });

  // The event loop's own heartbeat: a window that stops answering shows as a long gap.
  QElapsedTimer since_tick;
  since_tick.start();
  qint64 longest_gap_ms = 0;
  QTimer heartbeat;
  QObject::connect(&heartbeat, &QTimer::timeout,
                   [&] { longest_gap_ms = std::max(longest_gap_ms, since_tick.restart()); });
  heartbeat.start(20);
  const bool over = wait_until([&] { return noise_over.load(); }, (noise_seconds + 60) * 1000);
  const bool last_shown = wait_until([&] { return shown_index() == last_clean; }, 10000);
  heartbeat.stop();
  relay.join();

  ASSERT_TRUE(over);
  EXPECT_TRUE(last_shown) << "shows packet " << shown_index();
  EXPECT_LT(longest_gap_ms, 5000) << "the window stopped answering";
  EXPECT_EQ(window_->Status_P->netstatus_P->text(), "ONLINE");
  QTest::mouseClick(window_->Main_Panel->Comm_Button, Qt::LeftButton);
  ::close(slave);
  ::close(master);

  // Every line whole and of the header's columns. Noise that framing took for a packet is
  // logged as such (the packets carry no check sum); the file ends with the clean packets, each
  // as the relay sent it, none missing once the first was logged.
  std::string text;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_TRUE(text.ends_with("\r\n"));
  std::vector<std::vector<std::string>> data;
  for (const std::string& line : split(text.substr(0, text.size() - 2), "\r\n")) {
    if (line.empty() || line.starts_with("Data File for ") || line.starts_with("Time\t")) continue;
    data.push_back(split(line, "\t"));
    ASSERT_EQ(data.back().size(), 21u) << line;
    ASSERT_EQ(data.back()[0].size(), 8u) << line;
  }
  int head = last_clean;
  for (auto row = data.rbegin(); row != data.rend() && head >= first_clean; ++row, --head) {
    if (*row != steady_line((*row)[0], head)) break;
  }
  EXPECT_LE(head + 1, first_clean + 20) << "clean packets from " << head + 1 << " on only";
}

TEST_F(MonitorTest, SilenceTurnsTheLinkYellowThenTakesItOfflineWithAMessage) {
  int master = -1;
  int slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  connect_to(QString::fromLatin1(name));
  PanelButton* netstatus = window_->Status_P->netstatus_P;

  for (int tick = 1; tick <= 10; ++tick) {
    LinkMonitorPeer(MainFormPeer(*window_).link()).status_TimerTimer();
    ASSERT_EQ(netstatus->text(), "Connecting") << tick;
    ASSERT_EQ(netstatus->palette().color(QPalette::WindowText), indicator_yellow);
    ASSERT_EQ(window_->Main_Panel->Comm_Button->text(), "Disable") << tick;
  }

  QString caption;
  QString text;
  test::on_modal([](QWidget*) { return true; },
                 [&](QWidget* modal) {
                   caption = modal->windowTitle();
                   if (auto* box = qobject_cast<TMessageBoxF*>(modal)) text = box->text_L->text();
                   test::click(modal, QStringLiteral("ok_B"));
                 });
  LinkMonitorPeer(MainFormPeer(*window_).link()).status_TimerTimer();
  // The box does not hold the link up: it shows once the event loop runs.
  ASSERT_TRUE(wait_until([&] { return !caption.isEmpty(); }));
  EXPECT_EQ(caption, "Communications Error");
  EXPECT_EQ(text, "There were no communications for 30 seconds.\nThe unit has been disconnected.");
  EXPECT_EQ(netstatus->text(), "OFFLINE");
  EXPECT_EQ(netstatus->palette().color(QPalette::WindowText), indicator_red);
  EXPECT_EQ(window_->Main_Panel->Comm_Button->text(), "Enable");
  EXPECT_FALSE(MainFormPeer(*window_).link().link_enabled());
  ::close(slave);
  ::close(master);
}

TEST_F(MonitorTest, PortHeldByAnotherProgramCannotBeOpened) {
  int master = -1;
  int slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  QProcess holder;
  holder.start(QStringLiteral("flock"),
               {QStringLiteral("--exclusive"), QString::fromLatin1(name), QStringLiteral("-c"),
                QStringLiteral("echo locked; exec sleep 600")});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(wait_until([&holder] { return holder.canReadLine(); }));

  ::setenv("HXT8120_EXTRA_PORTS", name, 1);
  window_->Find_Comports();
  QComboBox* ports = window_->Main_Panel->comport_CB;
  const QString marked = QString::fromLatin1(name) + "  (in use)";
  const int index = ports->findText(marked);
  ASSERT_GE(index, 0);
  ports->setCurrentIndex(index);
  emit ports->activated(index);

  QString caption;
  QString text;
  int buttons = 0;
  QWidget* owner = nullptr;
  test::on_modal([](QWidget*) { return true; },
                 [&](QWidget* modal) {
                   caption = modal->windowTitle();
                   owner = modal->parentWidget();
                   if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                     text = box->text();
                     buttons = static_cast<int>(box->buttons().size());
                     box->button(QMessageBox::Ok)->click();
                   } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                     dialog->reject();
                   }
                 });
  QTest::mouseClick(window_->Main_Panel->Comm_Button, Qt::LeftButton);
  ASSERT_TRUE(wait_until([&] { return !caption.isEmpty(); }));
  EXPECT_EQ(caption, "error");
  EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot Open ComPort."))) << text.toStdString();
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(owner, window_.get());
  EXPECT_EQ(window_->Status_P->netstatus_P->text(), "OFFLINE");
  EXPECT_EQ(window_->Main_Panel->Comm_Button->text(), "Enable");
  EXPECT_EQ(ports->itemText(0), ports->itemText(ports->currentIndex()))
      << "the list is built again and its first entry selected";

  holder.kill();
  holder.waitForFinished();
  ::close(slave);
  ::close(master);
}

// "Reconnect automatically": an adapter unplugged (socat's pair, standing for it, ended) shows in
// the status bar instead of a box, and the link comes back by itself when the adapter does.
TEST_F(MonitorTest, WithAutomaticReconnectAnUnpluggedAdapterComesBackWithoutABox) {
  UnpluggableRelay adapter;
  ASSERT_NO_FATAL_FAILURE(show_with_automatic_reconnect(adapter));
  adapter.unplug();
  PanelButton* netstatus = window_->Status_P->netstatus_P;
  ASSERT_TRUE(wait_until([&] { return netstatus->text() != "ONLINE"; }));
  ASSERT_TRUE(wait_until([&] { return netstatus->toolTip().contains("reconnecting"); }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  window_->Status_P->version_P->clear();
  adapter.plug_in();
  EXPECT_TRUE(wait_until([&] { return netstatus->text() == "ONLINE" && displaying(); }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(netstatus->toolTip().isEmpty());
  window_->Comm_ButtonClick();
  EXPECT_FALSE(MainFormPeer(*window_).link().link_enabled());
}

TEST_F(MonitorTest, WhileTheReconnectWaitsTheButtonReadsDisableAndStopsIt) {
  UnpluggableRelay adapter;
  ASSERT_NO_FATAL_FAILURE(show_with_automatic_reconnect(adapter));
  adapter.unplug();
  QPushButton* button = window_->Main_Panel->Comm_Button;
  PanelButton* netstatus = window_->Status_P->netstatus_P;
  ASSERT_TRUE(wait_until([&] { return netstatus->toolTip().contains("reconnecting"); }));
  EXPECT_TRUE(wait_until([&] { return button->text() == "Disable"; }))
      << "the program still keeps the link up";

  window_->Comm_ButtonClick();
  EXPECT_EQ(button->text(), "Enable");
  EXPECT_TRUE(netstatus->toolTip().isEmpty());
  // The adapter comes back, and nothing reconnects to it: the first retry was due after 1 s.
  adapter.plug_in();
  QTest::qWait(3000);
  EXPECT_FALSE(MainFormPeer(*window_).link().link_enabled());
  EXPECT_NE(netstatus->text(), "ONLINE");
  EXPECT_EQ(button->text(), "Enable");
}

}  // namespace
}  // namespace hxt
