#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <array>
#include <fstream>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mosquitto_broker.h"
#include "publish/publisher.h"
#include "publish/remote_source.h"
#include "test_subscriber.h"

namespace hxt {
namespace {

using test::MosquittoBroker;
using test::Received;
using test::SubscriberOptions;
using test::TestSubscriber;
using Packet = std::array<uint8_t, packet_size>;
using namespace std::chrono_literals;

constexpr int wait_ms = 15000;

MqttOptions options_for(int port, const std::string& prefix) {
  MqttOptions options;
  options.endpoint = {false, "127.0.0.1", port};
  options.topic_prefix = prefix;
  return options;
}

Packet packet_with(uint8_t unit_byte, uint8_t current) {
  Packet p{};
  p[0] = 3;
  p[3] = 0x01;
  p[4] = 0x2C;  // calibration 300
  p[5] = current;
  p[9] = 0x01;  // ground-fault trip
  p[19] = 0x04;
  p[23] = unit_byte;
  return p;
}

std::string hex(const Packet& p) {
  return QByteArray(reinterpret_cast<const char*>(p.data()), packet_size).toHex().toStdString();
}

std::string field(const Received& r, const char* name) {
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.payload)).object();
  const QJsonValue v = o[name];
  return v.isString() ? v.toString().toStdString() : std::to_string(v.toInt());
}

bool wait_for_signal(QSignalSpy& spy, int count = 1) {
  return QTest::qWaitFor([&] { return spy.count() >= count; }, wait_ms);
}

TEST(MqttPublisher, EachStateArrivesWithItsBytesAndStaysRetainedAsDoesTheStatus) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  const std::string prefix = "hxt8120/test/ttyS0";
  TestSubscriber live({broker.port(), {prefix + "/#"}});
  ASSERT_TRUE(live.ready());

  Publisher publisher(options_for(broker.port(), prefix));
  QSignalSpy connected(&publisher, &Publisher::connected);
  QSignalSpy status(&publisher, &Publisher::status_changed);
  ASSERT_TRUE(publisher.start());
  ASSERT_TRUE(wait_for_signal(connected));
  EXPECT_EQ(connected.at(0).at(0).toString(),
            QStringLiteral("MQTT: connected to mqtt://127.0.0.1:%1").arg(broker.port()));
  EXPECT_EQ(status.last().at(0).toString(), connected.at(0).at(0).toString());
  EXPECT_TRUE(publisher.is_connected());
  ASSERT_TRUE(live.wait_for([](const Received& r) { return r.payload == "online"; }));

  const std::pair<uint8_t, const char*> units[] = {
      {0x05, "DX-410"}, {0xC5, "DX-410HV"}, {0x5F, "DX-410AU"}, {0x25, "MRX-7410"}};
  int32_t count = 0;
  Packet last{};
  for (const auto& [unit_byte, unit] : units) {
    last = packet_with(unit_byte, static_cast<uint8_t>(10 + count));
    publisher.publish_state(last, ++count, WorkingSettings{});
    const auto got = live.wait_for([&](const Received& r) {
      return r.topic == prefix + "/state" && field(r, "count") == std::to_string(count);
    });
    ASSERT_TRUE(got) << unit;
    EXPECT_EQ(field(*got, "packet"), hex(last));
    EXPECT_EQ(field(*got, "unit"), unit);
    const QJsonObject values =
        QJsonDocument::fromJson(QByteArray::fromStdString(got->payload))["values"].toObject();
    EXPECT_EQ(values["calibration"].toObject()["text"].toString(), QStringLiteral("300"));
  }

  // A subscriber arriving later gets the last state and the status the broker keeps.
  TestSubscriber late({broker.port(), {prefix + "/state", prefix + "/status"}});
  const auto state = late.wait_for_topic(prefix + "/state");
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->retained);
  EXPECT_EQ(field(*state, "packet"), hex(last));
  const auto online = late.wait_for_topic(prefix + "/status");
  ASSERT_TRUE(online);
  EXPECT_TRUE(online->retained);
  EXPECT_EQ(online->payload, "online");

  // A clean stop leaves "offline" with the broker before it returns.
  publisher.stop();
  EXPECT_FALSE(publisher.is_connected());
  TestSubscriber after({broker.port(), {prefix + "/status"}});
  const auto offline = after.wait_for_topic(prefix + "/status");
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->payload, "offline");
  EXPECT_TRUE(offline->retained);
}

TEST(MqttPublisher, EventsAreNotRetainedAndCarryTheUnitOnceKnown) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  const std::string prefix = "site/events-test";
  TestSubscriber live({broker.port(), {prefix + "/events"}});
  ASSERT_TRUE(live.ready());
  Publisher publisher(options_for(broker.port(), prefix));
  QSignalSpy connected(&publisher, &Publisher::connected);
  ASSERT_TRUE(publisher.start());
  ASSERT_TRUE(wait_for_signal(connected));

  publisher.publish_event(std::chrono::system_clock::now(), event_kind::connect,
                          "Connected to ttyS0");
  auto got = live.wait_for_topic(prefix + "/events");
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->retained);
  EXPECT_EQ(field(*got, "kind"), "connect");
  EXPECT_EQ(field(*got, "text"), "Connected to ttyS0");
  EXPECT_NE(got->payload.find("\"unit\":null"), std::string::npos);

  publisher.publish_state(packet_with(0x5F, 1), 1, WorkingSettings{});
  publisher.publish_event(std::chrono::system_clock::now(), event_kind::trip_status, "trip 0x01");
  got = live.wait_for(
      [](const Received& r) { return r.payload.find("trip 0x01") != std::string::npos; });
  ASSERT_TRUE(got);
  EXPECT_EQ(field(*got, "unit"), "DX-410AU");

  TestSubscriber late({broker.port(), {prefix + "/events"}});
  ASSERT_TRUE(late.ready());
  EXPECT_FALSE(late.wait_for_topic(prefix + "/events", 300ms));
}

TEST(MqttPublisher, ReconnectsAfterTheBrokerRestartsAndKeepsOnlyTheNewestEvents) {
  // The watcher's session keeps QoS 0 states too, whichever of the two reconnects first.
  MosquittoBroker broker("allow_anonymous true\nqueue_qos0_messages true\n");
  ASSERT_TRUE(broker.start());
  const std::string prefix = "site/restart";
  // A session the broker keeps across its restart, so nothing sent meanwhile escapes the test.
  SubscriberOptions sub{broker.port(), {prefix + "/events", prefix + "/state"}};
  sub.client_id = "restart-watcher";
  sub.clean = false;
  TestSubscriber watcher(sub);
  ASSERT_TRUE(watcher.ready());

  MqttOptions options = options_for(broker.port(), prefix);
  options.event_queue_limit = 3;
  Publisher publisher(options);
  QSignalSpy connected(&publisher, &Publisher::connected);
  QSignalSpy disconnected(&publisher, &Publisher::disconnected);
  QSignalSpy dropped(&publisher, &Publisher::events_dropped);
  ASSERT_TRUE(publisher.start());
  ASSERT_TRUE(wait_for_signal(connected));
  const auto now = std::chrono::system_clock::now();
  publisher.publish_event(now, event_kind::connect, "event 0");
  ASSERT_TRUE(watcher.wait_for([](const Received& r) { return field(r, "text") == "event 0"; }));

  broker.stop();
  ASSERT_TRUE(wait_for_signal(disconnected));
  EXPECT_FALSE(publisher.is_connected());
  const QString lost = disconnected.at(0).at(0).toString();
  EXPECT_TRUE(
      lost.startsWith(QStringLiteral("MQTT: lost mqtt://127.0.0.1:%1: ").arg(broker.port())))
      << lost.toStdString();
  EXPECT_TRUE(lost.endsWith(QStringLiteral("; reconnecting in 1 s"))) << lost.toStdString();

  for (int n = 1; n <= 5; ++n) {
    publisher.publish_event(now, event_kind::trip_status, "event " + std::to_string(n));
    publisher.publish_state(packet_with(0x05, static_cast<uint8_t>(n)), n, WorkingSettings{});
  }
  const std::size_t before = watcher.received().size();
  ASSERT_TRUE(broker.start());
  ASSERT_TRUE(wait_for_signal(connected, 2));
  ASSERT_TRUE(wait_for_signal(dropped));
  EXPECT_EQ(dropped.at(0).at(0).toULongLong(), 2u);
  EXPECT_EQ(dropped.at(0).at(1).toString(),
            QStringLiteral("MQTT: 2 events dropped while the broker was unreachable (2 in all)"));
  EXPECT_EQ(publisher.dropped_events(), 2u);

  publisher.publish_event(now, event_kind::communications_back, "event 6");
  ASSERT_TRUE(watcher.wait_for([](const Received& r) { return field(r, "text") == "event 6"; }, 10s,
                               before));
  std::vector<std::string> events;
  std::vector<std::string> state_counts;
  const auto all = watcher.received();
  for (std::size_t i = before; i < all.size(); ++i) {
    if (all[i].topic == prefix + "/events") events.push_back(field(all[i], "text"));
    // (The watcher subscribes again on reconnecting, which sends the retained state once more.)
    if (all[i].topic == prefix + "/state" && !all[i].retained) {
      state_counts.push_back(field(all[i], "count"));
    }
  }
  EXPECT_EQ(events, (std::vector<std::string>{"event 3", "event 4", "event 5", "event 6"}));
  // Of the states published while the broker was away, only the newest went out.
  EXPECT_EQ(state_counts, (std::vector<std::string>{"5"}));
}

TEST(MqttPublisher, TheLastWillSaysOfflineWhenThePublishingProcessIsKilled) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  const std::string prefix = "site/killed";
  TestSubscriber watcher({broker.port(), {prefix + "/status"}});
  ASSERT_TRUE(watcher.ready());

  const pid_t probe = test::spawn({HXT_PUBLISHER_PROBE, std::to_string(broker.port()), prefix});
  ASSERT_GT(probe, 0);
  ASSERT_TRUE(watcher.wait_for([](const Received& r) { return r.payload == "online"; }));
  const std::size_t before = watcher.received().size();
  ::kill(probe, SIGKILL);  // no chance to say goodbye
  ASSERT_EQ(::waitpid(probe, nullptr, 0), probe);
  const auto will = watcher.wait_for_topic(prefix + "/status", 10s, before);
  ASSERT_TRUE(will);
  EXPECT_EQ(will->payload, "offline");
}

TEST(MqttRemoteSource, ReceivesTheExactPacketBytesAndIgnoresUnreadableMessages) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  const std::string prefix = "site/remote";
  Publisher publisher(options_for(broker.port(), prefix));
  QSignalSpy published(&publisher, &Publisher::connected);
  ASSERT_TRUE(publisher.start());
  ASSERT_TRUE(wait_for_signal(published));
  const Packet retained_packet = packet_with(0xC5, 77);
  publisher.publish_state(retained_packet, 1, WorkingSettings{});
  TestSubscriber check({broker.port(), {prefix + "/state"}});
  ASSERT_TRUE(check.wait_for_topic(prefix + "/state"));

  RemoteSource source(options_for(broker.port(), prefix));
  QSignalSpy packets(&source, &RemoteSource::packet_received);
  QSignalSpy statuses(&source, &RemoteSource::publisher_status);
  QSignalSpy malformed(&source, &RemoteSource::malformed_message);
  QSignalSpy connected(&source, &RemoteSource::connected);
  ASSERT_TRUE(source.start());
  ASSERT_TRUE(wait_for_signal(connected));

  // The broker's stored state first, marked as such, and the publisher's status.
  ASSERT_TRUE(wait_for_signal(packets));
  EXPECT_EQ(packets.at(0).at(0).toByteArray(),
            QByteArray(reinterpret_cast<const char*>(retained_packet.data()), packet_size));
  EXPECT_TRUE(packets.at(0).at(1).toBool());
  ASSERT_TRUE(wait_for_signal(statuses));
  EXPECT_TRUE(statuses.at(0).at(0).toBool());

  // Every byte value goes through unchanged.
  Packet all{};
  for (int i = 0; i < packet_size; ++i)
    all[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 11 + 0x80);
  publisher.publish_state(all, 2, WorkingSettings{});
  ASSERT_TRUE(wait_for_signal(packets, 2));
  EXPECT_EQ(packets.at(1).at(0).toByteArray(),
            QByteArray(reinterpret_cast<const char*>(all.data()), packet_size));
  EXPECT_FALSE(packets.at(1).at(1).toBool());

  // Messages from some other client that are not ours to read are counted and passed over.
  for (const char* junk : {"not json", "{\"packet\":\"00ff\"}", "{}"}) {
    ASSERT_EQ(test::run({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()),
                         "-t", prefix + "/state", "-m", junk}),
              0);
  }
  ASSERT_EQ(test::run({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()),
                       "-t", prefix + "/status", "-m", "maybe"}),
            0);
  ASSERT_TRUE(wait_for_signal(malformed, 4));
  EXPECT_EQ(source.malformed_messages(), 4u);
  EXPECT_EQ(packets.count(), 2);

  // And the source goes on with the next good one; a clean stop reads as offline.
  publisher.publish_state(retained_packet, 3, WorkingSettings{});
  ASSERT_TRUE(wait_for_signal(packets, 3));
  publisher.stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !statuses.last().at(0).toBool(); }, wait_ms));
}

// The user and password of a credentials file reach the broker, and a refusal says why.
TEST(MqttPublisher, LogsInWithACredentialsFile) {
  MosquittoBroker secured;
  const auto passwords = secured.dir() / "passwd";
  ASSERT_EQ(test::run({"mosquitto_passwd", "-b", "-c", passwords.string(), "monitor",
                       "right horse battery"}),
            0);
  ::chmod(passwords.c_str(), 0600);
  secured.set_extra("allow_anonymous false\npassword_file " + passwords.string() + "\n");
  ASSERT_TRUE(secured.start());

  const auto credentials_file = [&](const std::string& password) {
    const std::string path = (secured.dir() / ("cred-" + password)).string();
    std::ofstream(path) << "monitor\n" << password << "\n";
    ::chmod(path.c_str(), 0600);
    return path;
  };
  MqttOptionTexts texts;
  texts.url = "mqtt://127.0.0.1:" + std::to_string(secured.port());
  texts.topic_prefix = "site/secured";

  texts.credentials_file = credentials_file("wrong");
  auto parsed = parse_mqtt_options(texts, "h", "p");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  {
    Publisher refused(parsed.value);
    QSignalSpy disconnected(&refused, &Publisher::disconnected);
    ASSERT_TRUE(refused.start());
    ASSERT_TRUE(wait_for_signal(disconnected));
    EXPECT_EQ(disconnected.at(0).at(0).toString().toStdString(),
              "MQTT: cannot connect to " + texts.url +
                  ": Connection Refused: not authorised.; next try in 1 s");
  }

  texts.credentials_file = credentials_file("right horse battery");
  parsed = parse_mqtt_options(texts, "h", "p");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  Publisher publisher(parsed.value);
  QSignalSpy connected(&publisher, &Publisher::connected);
  ASSERT_TRUE(publisher.start());
  ASSERT_TRUE(wait_for_signal(connected));
  SubscriberOptions sub{secured.port(), {"site/secured/state"}};
  sub.user = "monitor";
  sub.password = "right horse battery";
  TestSubscriber watcher(sub);
  ASSERT_TRUE(watcher.ready());
  publisher.publish_state(packet_with(0x05, 5), 1, WorkingSettings{});
  EXPECT_TRUE(watcher.wait_for_topic("site/secured/state"));
}

TEST(MqttPublisher, MqttsWithTheBrokersCaFile) {
  MosquittoBroker broker;
  const std::string cert = (broker.dir() / "cert.pem").string();
  const std::string key = (broker.dir() / "key.pem").string();
  ASSERT_EQ(test::run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                       "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                       "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                       "-keyout", key, "-out", cert}),
            0);
  broker.set_extra("allow_anonymous true\ncafile " + cert + "\ncertfile " + cert + "\nkeyfile " +
                   key + "\n");
  ASSERT_TRUE(broker.start());

  MqttOptionTexts texts;
  texts.url = "mqtts://localhost:" + std::to_string(broker.port());
  texts.topic_prefix = "site/tls";
  texts.ca_file = cert;
  const auto parsed = parse_mqtt_options(texts, "h", "p");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  ASSERT_TRUE(parsed.value.endpoint.tls);

  SubscriberOptions sub{broker.port(), {"site/tls/state"}};
  sub.ca_file = cert;
  TestSubscriber watcher(sub);
  ASSERT_TRUE(watcher.ready());
  Publisher publisher(parsed.value);
  QSignalSpy connected(&publisher, &Publisher::connected);
  ASSERT_TRUE(publisher.start());
  ASSERT_TRUE(wait_for_signal(connected));
  const Packet packet = packet_with(0x25, 9);
  publisher.publish_state(packet, 1, WorkingSettings{});
  const auto got = watcher.wait_for_topic("site/tls/state");
  ASSERT_TRUE(got);
  EXPECT_EQ(field(*got, "packet"), hex(packet));

  // Without that CA the broker's certificate is not trusted, and the publisher says so.
  MqttOptions untrusting = parsed.value;
  untrusting.ca_file.clear();
  Publisher refused(untrusting);
  QSignalSpy disconnected(&refused, &Publisher::disconnected);
  ASSERT_TRUE(refused.start());
  ASSERT_TRUE(wait_for_signal(disconnected));
  EXPECT_TRUE(disconnected.at(0).at(0).toString().startsWith(
      QStringLiteral("MQTT: cannot connect to mqtts://localhost:")));
}

}  // namespace
}  // namespace hxt
