// The window watching a monitor elsewhere through a real Mosquitto broker: the same packets give
// the same pages and counters as over a local pseudo-terminal, the far end's status drives the
// indicator, and the datalog is written only when the watch asks for it.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSysInfo>
#include <QTest>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "display/field_style.h"
#include "display/main_page.h"
#include "display/panel_button.h"
#include "display/status_bar.h"
#include "monitor/link_monitor.h"
#include "monitor/trend_feed.h"
#include "publish/mosquitto_broker.h"
#include "publish/mqtt_options.h"
#include "publish/publisher.h"
#include "relay_sim/relay_packet.h"
#include "support/main_form_peer.h"
#include "support/modal_driver.h"
#include "support/monitor_peer.h"
#include "support/private_user_folders.h"

namespace hxt {
namespace {

namespace fs = std::filesystem;
namespace rs = relay_sim;
using test::MosquittoBroker;

const PrivateUserFolders& folders() {
  static const PrivateUserFolders f("hxt-remote");
  return f;
}
[[maybe_unused]] const PrivateUserFolders& folders_before_main = folders();

const std::string prefix = "hxt8120/substation4/ttyUSB0";

bool wait_until(const std::function<bool()>& done, int deadline_ms = 15000) {
  QDeadlineTimer deadline(deadline_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

// A run of packets that moves every kind of field: values, a trip and its clearing, setpoints,
// the port bits, and at the end another unit.
std::vector<std::string> relay_packets() {
  std::vector<std::string> packets;
  for (int i = 0; i < 7; ++i) {
    rs::RelayFields f;
    f.gf_time_code = 3;
    f.gf_setting_code = static_cast<uint8_t>(5 + i % 2);
    f.pulse_time_code = 2;
    f.ngr_cal = static_cast<int16_t>(-200 + 37 * i);
    f.ngr_current = static_cast<uint8_t>(10 * i);
    f.ngr_voltage = static_cast<uint8_t>(90 - 7 * i);
    f.ngr_change = static_cast<int16_t>(100 - 45 * i);
    f.trip_status = i == 3 || i == 4 ? 0x41 : 0x00;
    f.setpoint_status = static_cast<uint8_t>(i == 4 ? 0x80 : 0x00);
    f.relay_status = static_cast<uint8_t>(i);
    f.switches = 1;
    f.record_head = static_cast<uint8_t>(i + 1);
    f.port_a = static_cast<uint8_t>(0x04 | (i & 1));
    f.port_g = 0x40;
    f.port_h = 0x20;
    f.firmware_version = 5;
    f.unit_variant = i < 6 ? 0 : 2;
    packets.push_back(rs::encode_packet(f));
  }
  return packets;
}

// Every text the window shows for a packet, by widget name, with an alarm mark; not the port or
// topic name and not the READING/SAVING flashes, which follow the clock.
using Snapshot = std::map<std::string, std::string>;

Snapshot page_texts(TMainForm& w) {
  Snapshot texts;
  for (QLabel* label : w.Client_P->findChildren<QLabel*>()) {
    const std::string name = label->objectName().toStdString();
    if (name.empty() || label == w.Status_P->network_P || label == w.Status_P->read_P ||
        label == w.Status_P->save_P) {
      continue;
    }
    texts[name] = label->text().toStdString() + (shows_alarm(label) ? " [alarm]" : "");
  }
  return texts;
}

// The window and what it showed after each packet it displayed.
class Watched {
 public:
  Watched() {
    std::error_code ignored;
    fs::remove_all(folders().config_home / "Norvane", ignored);
    window = std::make_unique<TMainForm>();
    window->working_settings().show_prompt = false;
    window->show();
    LinkMonitor& link = window->link_monitor();
    QObject::connect(&link, &LinkMonitor::packet_accepted, window.get(),
                     [this](const AcceptedPacket&) { ++accepted; });
    // The pages as drawn: each packet's once the window has drawn it.
    QObject::connect(&MainFormPeer(*window).pacer(), &RefreshPacer::drawn, window.get(),
                     [this] { shown.push_back(page_texts(*window)); });
  }
  ~Watched() {
    window->close();
    window.reset();
  }

  // Opens File > Watch Remote Relay and fills it in.
  void watch(int broker_port, const std::string& topic, bool datalog) {
    test::on_modal(test::named("RemoteWatchF"), [&](QWidget* dialog) {
      dialog->findChild<QLineEdit*>("url_E")->setText(
          QStringLiteral("mqtt://127.0.0.1:%1").arg(broker_port));
      dialog->findChild<QLineEdit*>("topic_E")->setText(QString::fromStdString(topic));
      dialog->findChild<QCheckBox*>("datalog_CB")->setChecked(datalog);
      test::click(dialog, "OKButton");
    });
    action()->trigger();
  }
  QAction* action() { return window->findChild<QAction*>("WatchRemote1"); }
  QString net_status() { return window->Status_P->netstatus_P->text(); }
  QString hint() { return window->Status_P->netstatus_P->toolTip(); }
  bool subscribed() {
    return wait_until([&] { return hint().startsWith("MQTT: connected to"); });
  }

  std::unique_ptr<TMainForm> window;
  int accepted = 0;
  std::vector<Snapshot> shown;
};

MqttOptions options_for(int port) {
  MqttOptions options;
  options.endpoint = {false, "127.0.0.1", port};
  options.topic_prefix = prefix;
  return options;
}

// The far end: the real publisher the logger uses, connected and announced "online".
struct FarEnd {
  explicit FarEnd(int port) : publisher(options_for(port)) {}
  bool start() {
    int connects = 0;
    QObject::connect(&publisher, &Publisher::connected, [&] { ++connects; });
    return publisher.start() && wait_until([&] { return connects > 0; });
  }
  // Publishes and waits until the window has taken the packet.
  bool send(const std::string& packet, Watched& w) {
    const int before = w.accepted;
    publisher.publish_packet(packet, ++count, WorkingSettings{});
    RefreshPacer& pacer = MainFormPeer(*w.window).pacer();
    return wait_until([&] { return w.accepted > before && !pacer.pending(); });
  }
  Publisher publisher;
  int32_t count = 0;
};

TEST(RemoteWatch, ShowsExactlyWhatALocalPortShowsForTheSamePackets) {
  const std::vector<std::string> packets = relay_packets();

  std::vector<Snapshot> local;
  {
    Watched w;
    int master = -1;
    int slave = -1;
    std::array<char, 128> name{};
    ASSERT_EQ(::openpty(&master, &slave, name.data(), nullptr, nullptr), 0);
    ::setenv("HXT8120_EXTRA_PORTS", name.data(), 1);
    w.window->Find_Comports();
    QComboBox* ports = w.window->Main_Panel->comport_CB;
    const int index = ports->findText(QString::fromLatin1(name.data()));
    ASSERT_GE(index, 0) << name.data();
    ports->setCurrentIndex(index);
    w.window->Comm_ButtonClick();
    ASSERT_EQ(w.window->Main_Panel->Comm_Button->text(), "Disable");
    QTest::qWait(300);  // the framing starts after a quiet moment
    for (const std::string& packet : packets) {
      const int before = w.accepted;
      ASSERT_EQ(::write(master, packet.data(), packet.size()), static_cast<ssize_t>(packet.size()));
      ASSERT_TRUE(wait_until([&] { return w.accepted > before; }));
      QTest::qWait(120);  // the relay's pause between packets
    }
    local = w.shown;
    w.window->Go_Offline();
    ::close(slave);
    ::close(master);
  }
  // The first packet after a connect is counted but not shown.
  ASSERT_EQ(local.size(), packets.size() - 1);
  EXPECT_EQ(local.back().at("packetcount_P"), "Packets: 0000007");

  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  FarEnd far(broker.port());
  ASSERT_TRUE(far.start());
  Watched w;
  w.watch(broker.port(), prefix, false);
  ASSERT_TRUE(w.subscribed()) << w.hint().toStdString();
  EXPECT_EQ(w.window->Main_Panel->Comm_Button->text(), "Disable");
  EXPECT_EQ(w.window->Status_P->network_P->text(), "ttyUSB0");
  for (const std::string& packet : packets) ASSERT_TRUE(far.send(packet, w));
  ASSERT_EQ(w.shown.size(), local.size());
  for (std::size_t i = 0; i < local.size(); ++i) {
    for (const auto& [field, text] : local[i]) {
      EXPECT_EQ(w.shown[i].count(field) ? w.shown[i].at(field) : "<missing>", text)
          << "packet " << i + 2 << ", " << field;
    }
    EXPECT_EQ(w.shown[i].size(), local[i].size());
  }
  EXPECT_EQ(w.net_status(), "ONLINE");

  // Disconnecting ends the watch: what the far end sends now reaches nothing.
  QTest::mouseClick(w.window->Main_Panel->Comm_Button, Qt::LeftButton);
  EXPECT_EQ(w.window->Main_Panel->Comm_Button->text(), "Enable");
  EXPECT_EQ(w.net_status(), "OFFLINE");
  EXPECT_FALSE(w.window->link_monitor().watching());
  const int accepted = w.accepted;
  far.publisher.publish_packet(packets[0], ++far.count, WorkingSettings{});
  QTest::qWait(500);
  EXPECT_EQ(w.accepted, accepted);
}

TEST(RemoteWatch, TheFarEndsStatusTurnsTheIndicatorOfflineAndBack) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  auto far = std::make_unique<FarEnd>(broker.port());
  ASSERT_TRUE(far->start());
  Watched w;
  w.watch(broker.port(), prefix, false);
  ASSERT_TRUE(w.subscribed());
  const std::vector<std::string> packets = relay_packets();
  ASSERT_TRUE(far->send(packets[0], w));
  ASSERT_TRUE(far->send(packets[1], w));
  EXPECT_EQ(w.net_status(), "ONLINE");
  EXPECT_EQ(w.window->Status_P->packetcount_P->text(), "Packets: 0000002");

  // A clean stop of the far end leaves "offline" on its status topic.
  far.reset();
  ASSERT_TRUE(wait_until([&] { return w.net_status() == "OFFLINE"; }));
  EXPECT_EQ(w.window->Main_Panel->Comm_Button->text(), "Disable") << "still watching";
  EXPECT_TRUE(w.window->Status_P->version_P->text().isEmpty()) << "values are not left up";

  // Back: "online" first, then its packets show again.
  far = std::make_unique<FarEnd>(broker.port());
  ASSERT_TRUE(far->start());
  ASSERT_TRUE(wait_until([&] { return w.net_status() == "Connecting"; }));
  ASSERT_TRUE(far->send(packets[2], w));
  ASSERT_TRUE(far->send(packets[3], w));
  EXPECT_EQ(w.net_status(), "ONLINE");
  EXPECT_EQ(w.window->Status_P->packetcount_P->text(), "Packets: 0000004");
  EXPECT_FALSE(w.window->Status_P->version_P->text().isEmpty());
}

// The silence rule's clock, run by hand: 30 s without a packet show "OFFLINE", yet the watch
// goes on and takes the far end's packets again when they come.
TEST(RemoteWatch, ThirtySilentSecondsShowOfflineWhileTheWatchGoesOn) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  FarEnd far(broker.port());
  ASSERT_TRUE(far.start());
  Watched w;
  int lost = 0;
  QObject::connect(&w.window->link_monitor(), &LinkMonitor::link_lost, w.window.get(),
                   [&] { ++lost; });
  w.watch(broker.port(), prefix, false);
  ASSERT_TRUE(w.subscribed());
  const std::vector<std::string> packets = relay_packets();
  ASSERT_TRUE(far.send(packets[0], w));
  ASSERT_TRUE(far.send(packets[1], w));
  ASSERT_EQ(w.net_status(), "ONLINE");

  LinkMonitorPeer peer(w.window->link_monitor());
  for (int tick = 0; tick < 10; ++tick) peer.status_TimerTimer();  // 30 s: not yet over
  EXPECT_EQ(w.net_status(), "Connecting");
  EXPECT_EQ(lost, 0);
  peer.status_TimerTimer();
  EXPECT_EQ(w.net_status(), "OFFLINE");
  EXPECT_EQ(lost, 1) << "trends and events mark the loss";
  EXPECT_TRUE(w.hint().contains("still watching")) << w.hint().toStdString();
  EXPECT_TRUE(w.window->Status_P->version_P->text().isEmpty());
  EXPECT_EQ(w.window->Main_Panel->Comm_Button->text(), "Disable");
  EXPECT_TRUE(w.window->link_monitor().watching());

  ASSERT_TRUE(far.send(packets[2], w));
  ASSERT_TRUE(far.send(packets[3], w));
  EXPECT_EQ(w.net_status(), "ONLINE");
  EXPECT_EQ(w.window->Status_P->packetcount_P->text(), "Packets: 0000004");
  EXPECT_FALSE(w.window->Status_P->version_P->text().isEmpty());
}

// The broker hands a new subscriber the last state it kept: old news, which would be counted and
// logged as received now.
TEST(RemoteWatch, TheStateTheBrokerKeptIsNotTakenForANewPacket) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  FarEnd far(broker.port());
  ASSERT_TRUE(far.start());
  const std::vector<std::string> packets = relay_packets();
  {
    Watched first;
    first.watch(broker.port(), prefix, false);
    ASSERT_TRUE(first.subscribed());
    ASSERT_TRUE(far.send(packets[0], first));  // now kept by the broker
  }
  Watched w;
  w.watch(broker.port(), prefix, false);
  ASSERT_TRUE(w.subscribed());
  ASSERT_TRUE(wait_until([&] { return w.net_status() == "Connecting"; })) << "kept \"online\"";
  QTest::qWait(500);
  EXPECT_EQ(w.accepted, 0);
  ASSERT_TRUE(far.send(packets[1], w));
  EXPECT_EQ(w.accepted, 1);
  EXPECT_EQ(w.net_status(), "ONLINE");
}

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  return files;
}

TEST(RemoteWatch, TheDatalogIsWrittenOnlyWhenTheWatchAsksAndTheChoiceIsRemembered) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  FarEnd far(broker.port());
  ASSERT_TRUE(far.start());
  const std::vector<std::string> packets = relay_packets();
  for (const bool datalog : {false, true}) {
    const fs::path dir = make_temp_dir("hxt-remote-datalog-XXXXXX");
    {
      Watched w;
      // The Data Logging switch itself is on: the watch decides.
      WorkingSettings& settings = w.window->working_settings();
      settings.datalog_enable = true;
      settings.save_rate = 1;
      settings.FileName = (dir / "HXT8120").string();
      // The trends' events file goes beside the datalog, and only with it.
      TrendFeed trends(w.window->link_monitor(), settings);
      w.watch(broker.port(), prefix, datalog);
      ASSERT_TRUE(w.subscribed());
      EXPECT_EQ(w.window->Status_P->datalog_P->text(), datalog ? "Datalog ON" : "Datalog OFF");
      for (const std::string& packet : packets) ASSERT_TRUE(far.send(packet, w));
      w.window->Go_Offline();
      EXPECT_EQ(w.window->Status_P->datalog_P->text(), "Datalog ON") << "the switch again";
    }  // closing saves the preferences
    std::vector<fs::path> files = files_in(dir);
    if (!datalog) {
      EXPECT_TRUE(files.empty()) << files.front();
    } else {
      ASSERT_EQ(files.size(), 2u);
      std::sort(files.begin(), files.end());  // HXT8120_MMDD.txt, HXT8120_events.txt
      EXPECT_EQ(files.back().filename(), "HXT8120_events.txt");
      std::ifstream in(files.front());
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Every packet after the first gets its line (save rate 1), each naming its current.
      for (std::size_t i = 1; i < packets.size(); ++i) {
        EXPECT_NE(text.find(std::to_string(10 * i)), std::string::npos) << i << "\n" << text;
      }
    }
    fs::remove_all(dir);

    QSettings stored(
        QString::fromStdString((folders().config_home / "Norvane" / "HXT8120.conf").string()),
        QSettings::IniFormat);
    stored.beginGroup("Preferences");
    EXPECT_EQ(stored.value("remote_url").toString(),
              QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()));
    EXPECT_EQ(stored.value("remote_topic").toString().toStdString(), prefix);
    EXPECT_EQ(stored.value("remote_datalog").toString(), datalog ? "1" : "0");
  }
}

TEST(RemoteWatch, TheDialogRefusesWhatCannotBeWatchedAndOffersTheLoggersTopic) {
  Watched w;
  w.window->working_settings().port = "/dev/ttyUSB7";
  const std::string host = QSysInfo::machineHostName().toStdString();
  test::on_modal(test::named("RemoteWatchF"), [&](QWidget* dialog) {
    auto* url = dialog->findChild<QLineEdit*>("url_E");
    auto* topic = dialog->findChild<QLineEdit*>("topic_E");
    auto* error = dialog->findChild<QLabel*>("error_L");
    EXPECT_EQ(url->text(), "mqtt://localhost:1883");
    EXPECT_EQ(topic->text().toStdString(), default_topic_prefix(host, "ttyUSB7"));
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("datalog_CB")->isChecked()) << "off by default";
    struct Case {
      const char* url;
      const char* topic;
      const char* says;
    };
    for (const Case c :
         {Case{"http://broker:1883", "a/b", "mqtt://"},
          Case{"mqtt://user:secret@broker", "a/b", "credentials file"},
          Case{"mqtt://broker:70000", "a/b", "port"}, Case{"mqtt://broker", "site/+/x", "+"},
          Case{"mqtt://broker", "/site", "/"}}) {
      url->setText(c.url);
      topic->setText(c.topic);
      QTest::mouseClick(dialog->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
      EXPECT_TRUE(dialog->isVisible()) << c.url << " " << c.topic;
      EXPECT_TRUE(error->isVisibleTo(dialog));
      EXPECT_TRUE(error->text().contains(c.says)) << error->text().toStdString();
    }
    test::click(dialog, "CancelButton");
  });
  w.action()->trigger();
  EXPECT_FALSE(w.window->link_monitor().watching());
  EXPECT_TRUE(w.window->working_settings().remote_url.empty()) << "Cancel keeps nothing";
}

TEST(RemoteWatch, ABrokerThatIsNotThereIsSaidOnceAndTheWatchPicksUpWhenItComes) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  broker.stop();  // keeps its port for the start below
  Watched w;
  int boxes = 0;
  QObject::connect(
      &w.window->link_monitor(), &LinkMonitor::message_raised, w.window.get(),
      [&](const MonitorMessage& m) {
        ++boxes;
        EXPECT_EQ(m.caption, "Watch Remote Relay");
        EXPECT_TRUE(m.text.startsWith(
            QStringLiteral("MQTT: cannot connect to mqtt://127.0.0.1:%1: ").arg(broker.port())))
            << m.text.toStdString();
      });
  w.watch(broker.port(), prefix, false);
  ASSERT_TRUE(wait_until([&] { return w.hint().contains("next try in 2 s"); }));
  EXPECT_EQ(boxes, 1) << "one box for the episode, not one per try";
  EXPECT_EQ(w.window->Main_Panel->Comm_Button->text(), "Disable");

  ASSERT_TRUE(broker.start());
  ASSERT_TRUE(w.subscribed());
  FarEnd far(broker.port());
  ASSERT_TRUE(far.start());
  const std::vector<std::string> packets = relay_packets();
  ASSERT_TRUE(far.send(packets[0], w));
  ASSERT_TRUE(far.send(packets[1], w));
  EXPECT_EQ(w.net_status(), "ONLINE");
  EXPECT_EQ(boxes, 1);
}

}  // namespace
}  // namespace hxt
