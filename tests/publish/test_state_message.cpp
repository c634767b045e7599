#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdlib.h>
#include <time.h>

#include <array>

#include <gtest/gtest.h>

#include "publish/remote_source.h"
#include "publish/state_message.h"

namespace hxt {
namespace {

using Packet = std::array<uint8_t, packet_size>;

// A packet whose fields are told apart by their values; the unit byte varies per case.
Packet packet_for(uint8_t unit_byte) {
  return {0x0A, 0x00, 0x02, 0xFF, 0x38, 40, 50, 0x00, 0x64, 0x41, 0x80, 7,
          1,    2,    3,    4,    5,    6,  8,  0x04, 0x77, 0x40, 0x20, unit_byte};
}

QJsonObject state_json(const Packet& packet, const WorkingSettings& settings, int32_t count = 2,
                       std::string* raw = nullptr) {
  StatusRecord record;
  prepare_record(packet, record, settings);
  StateTexts texts{unit_text(record), settings.ct_selected, settings.voltage_selected};
  const MessageTime time{2024, 3, 9, 7, 5, 4, 21, 120};
  std::string out;
  build_state_message(out, record, packet, count, texts, time);
  if (raw) *raw = out;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
  return document.object();
}

std::string str(const QJsonValue& v) {
  return v.toString().toStdString();
}

QJsonObject bit(const QJsonObject& message, const char* group, int n) {
  return message[group].toObject()["bits"].toArray()[n].toObject();
}

struct VariantCase {
  uint8_t unit_byte;
  const char* unit;
  int firmware;
  const char* trip_time;  // code 10
  const char* trip_time_caption;
  const char* ground_fault;      // trip bit 0 caption
  const char* sensing_resistor;  // port_a bit 2 set
  const char* k2_caption;
};

TEST(StateMessage, EveryUnitVariantWithThePagesTextsAndCaptions) {
  const VariantCase cases[] = {
      {0x05, "DX-410", 5, "10.0", "GF Trip Time (s)", "Ground Fault", "20 K", "K2, GF LED"},
      {0xC5, "DX-410HV", 5, "10.0", "GF Trip Time (s)", "Ground Fault", "200 K", "K2, GF LED"},
      {0x5F, "DX-410AU", 31, "0.50", "EF Trip Time (s)", "Earth Fault", "20 K", "K2, EF LED"},
      {0x25, "MRX-7410", 5, "10.0", "GF Trip Time (s)", "Ground Fault", "20 K", "K2, GF LED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    const QJsonObject m = state_json(packet_for(c.unit_byte), WorkingSettings{});
    EXPECT_EQ(str(m["unit"]), c.unit);
    EXPECT_EQ(m["firmware"].toInt(), c.firmware);
    const QJsonObject values = m["values"].toObject();
    EXPECT_EQ(str(values["gf_trip_time"].toObject()["text"]), c.trip_time);
    EXPECT_EQ(str(values["gf_trip_time"].toObject()["caption"]), c.trip_time_caption);
    EXPECT_EQ(str(bit(m, "trip_status", 0)["caption"]), c.ground_fault);
    EXPECT_EQ(str(bit(m, "port_a", 2)["text"]), c.sensing_resistor);
    EXPECT_EQ(str(bit(m, "port_h", 2)["caption"]), c.k2_caption);
  }
}

TEST(StateMessage, CarriesThePacketTimeCountAndEveryField) {
  const Packet packet = packet_for(0x05);
  const QJsonObject m = state_json(packet, WorkingSettings{}, 1234);
  EXPECT_EQ(str(m["time"]), "2024-03-09T07:05:04.021+02:00");
  EXPECT_EQ(str(m["packet"]), "0a0002ff3828320064418007010203040506080477402005");
  EXPECT_EQ(m["count"].toInt(), 1234);

  const QJsonObject values = m["values"].toObject();
  const std::pair<const char*, std::pair<const char*, const char*>> texts[] = {
      {"gf_trip_level", {"GF Trip Level (% CT Rating)", "2"}},
      {"pulse_period", {"Pulse Period (s)", "1.4"}},
      {"calibration", {"Calibration Value", "-200"}},
      {"ngr_current_percent", {"NGR Current (% FS)", "40"}},
      {"ngr_voltage_percent", {"NGR Voltage (% Setting)", "50"}},
      {"resistance_change", {"Resistance Change (ohms)", "100"}},
      {"relay_status", {"Relay Status", "7"}},
      {"ngr_current_amperes", {"*NGR Current (A)", "Not Configured"}},
      {"ngr_voltage_volts", {"*NGR Voltage (V)", "Not Configured"}},
      {"switches", {"Switches", "1"}},
      {"record_head", {"Record Head", "2"}},
      {"net_mode", {"Net Mode", "3"}},
      {"net_gf_time", {"Net GF Time", "4"}},
      {"net_gf_setting", {"Net GF Setting", "5"}},
      {"net_pulse_time", {"Net Pulse Time", "6"}},
      {"net_switches", {"Net Switches", "8"}},
  };
  for (const auto& [key, expected] : texts) {
    const QJsonObject v = values[key].toObject();
    EXPECT_EQ(str(v["caption"]), expected.first) << key;
    EXPECT_EQ(str(v["text"]), expected.second) << key;
  }
  EXPECT_EQ(values.size(), 17);
  EXPECT_EQ(values["calibration"].toObject()["value"].toInt(), -200);
  EXPECT_FALSE(values["gf_trip_time"].toObject().contains("value"));

  // Trip status 0x41: ground-fault trip and trap.
  const QJsonObject trip = m["trip_status"].toObject();
  EXPECT_EQ(trip["value"].toInt(), 0x41);
  const char* trip_texts[] = {"Trip", "No Trip",        "OK",     "OK", "No Trip",
                              "OK",   "Internal Fault", "No Trip"};
  const char* trip_captions[] = {"Ground Fault", "Resistor Fault", "Calibration", "ADC",
                                 "Voltage",      "EEPROM",         "Trap",        "Remote Trip"};
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(bit(m, "trip_status", n)["bit"].toInt(), n);
    EXPECT_EQ(str(bit(m, "trip_status", n)["text"]), trip_texts[n]) << n;
    EXPECT_EQ(str(bit(m, "trip_status", n)["caption"]), trip_captions[n]) << n;
  }
  EXPECT_EQ(str(bit(m, "setpoint_status", 7)["text"]), "Trip");
  EXPECT_EQ(str(bit(m, "setpoint_status", 7)["caption"]), "CT Latch");
  EXPECT_EQ(str(bit(m, "setpoint_status", 2)["caption"]), "");  // unnamed bit
  EXPECT_EQ(str(bit(m, "setpoint_status", 2)["text"]), "0");
  EXPECT_EQ(str(bit(m, "port_g", 6)["text"]), "Off");
  EXPECT_EQ(str(bit(m, "port_g", 6)["caption"]), "Pulse Input");
  EXPECT_EQ(str(bit(m, "port_h", 5)["text"]), "Healthy");
  EXPECT_EQ(m["port_a"].toObject()["value"].toInt(), 0x04);
}

TEST(StateMessage, AmperesAndVoltsOnceConfigured) {
  WorkingSettings settings;
  settings.ct_selected = true;
  settings.ct_series = 1;  // 30 A full scale: 40 % is 12.00 A
  settings.voltage_selected = true;
  settings.voltage = 7;  // 800 V; port_a bit 2 set on a DX-410: multiplier 1
  const QJsonObject values = state_json(packet_for(0x05), settings)["values"].toObject();
  EXPECT_EQ(str(values["ngr_current_amperes"].toObject()["text"]), "12.00");
  EXPECT_EQ(str(values["ngr_voltage_volts"].toObject()["text"]), "400.00");
}

TEST(StateMessage, ReadsBackToTheSameBytes) {
  for (const uint8_t unit : {0x05, 0xC5, 0x5F, 0x25}) {
    Packet packet = packet_for(unit);
    packet[0] = 0xFF;  // a code outside its table changes nothing in the packet field
    std::string raw;
    state_json(packet, WorkingSettings{}, 1, &raw);
    const auto back = packet_of_state_message(raw);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, packet);
  }
}

TEST(StateMessage, UnreadableMessagesGiveNoPacket) {
  const std::string good_hex(48, 'a');
  for (const std::string& text : {
           std::string(""),
           std::string("not json"),
           std::string("[1,2]"),
           std::string("{\"packet\":5}"),
           std::string("{\"count\":1}"),
           "{\"packet\":\"" + good_hex.substr(2) + "\"}",
           "{\"packet\":\"" + good_hex + "00\"}",
           "{\"packet\":\"" + good_hex.substr(2) + "zz\"}",
           "{\"packet\":\"" + good_hex.substr(1),
       }) {
    EXPECT_FALSE(packet_of_state_message(text)) << text;
  }
  EXPECT_TRUE(packet_of_state_message("{\"packet\":\"" + good_hex + "\"}"));
  EXPECT_EQ(parse_status_message("online"), std::optional<bool>(true));
  EXPECT_EQ(parse_status_message("offline"), std::optional<bool>(false));
  EXPECT_FALSE(parse_status_message("Online"));
  EXPECT_FALSE(parse_status_message(""));
}

TEST(EventMessage, TimeUnitKindAndEscapedText) {
  std::string out;
  build_event_message(out, {2024, 12, 31, 23, 59, 59, 999, -210}, "DX-410AU", "trip_status",
                      "Trip status 0x41: \"Trip\"\n");
  EXPECT_EQ(out,
            "{\"time\":\"2024-12-31T23:59:59.999-03:30\",\"unit\":\"DX-410AU\","
            "\"kind\":\"trip_status\",\"text\":\"Trip status 0x41: \\\"Trip\\\"\\u000a\"}");
  build_event_message(out, {}, "", "connect", "Connected to ttyUSB0");
  EXPECT_NE(out.find("\"unit\":null"), std::string::npos);
  EXPECT_NE(out.find("\"time\":\"1970-01-01T00:00:00.000+00:00\""), std::string::npos);
}

TEST(MessageTime, LocalTimeWithMillisecondsAndOffset) {
  const char* old = ::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "XST-5:30", 1);  // 5 h 30 min east of UTC, no daylight saving
  ::tzset();
  // 2024-02-29 18:45:07.089 UTC
  const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709232307089));
  std::string out;
  append_iso_time(out, local_message_time(when));
  EXPECT_EQ(out, "2024-03-01T00:15:07.089+05:30");
  if (old) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace hxt
