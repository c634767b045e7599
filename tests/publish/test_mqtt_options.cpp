#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "publish/mqtt_options.h"
#include "support/private_user_folders.h"

namespace hxt {
namespace {

struct UrlCase {
  const char* url;
  bool tls;
  const char* host;
  int port;
};

TEST(MqttUrl, AcceptsBothSchemesWithTheirDefaultPorts) {
  const UrlCase cases[] = {
      {"mqtt://broker", false, "broker", 1883},
      {"mqtts://broker", true, "broker", 8883},
      {"mqtt://broker.example.com:1884", false, "broker.example.com", 1884},
      {"mqtts://10.0.0.5:9999/", true, "10.0.0.5", 9999},
      {"mqtt://[::1]:1883", false, "::1", 1883},
      {"mqtts://[fe80::1]", true, "fe80::1", 8883},
      {"mqtt://h:65535", false, "h", 65535},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_mqtt_url(c.url);
    ASSERT_TRUE(parsed.ok()) << c.url << ": " << parsed.error;
    EXPECT_EQ(parsed.value, (MqttEndpoint{c.tls, c.host, c.port})) << c.url;
  }
}

TEST(MqttUrl, RefusesWithOneLineSayingWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"tcp://broker:1883", "must start with mqtt:// or mqtts://"},
      {"broker:1883", "must start with mqtt:// or mqtts://"},
      {"mqtt://", "no host"},
      {"mqtt://:1883", "no host"},
      {"mqtt://broker:0", "the port must be a number from 1 to 65535"},
      {"mqtt://broker:65536", "the port must be a number from 1 to 65535"},
      {"mqtt://broker:18x3", "the port must be a number from 1 to 65535"},
      {"mqtt://broker:", "the port must be a number from 1 to 65535"},
      {"mqtt://user:secret@broker", "user and password belong in a credentials file"},
      {"mqtt://broker/topic", "no path"},
      {"mqtt://[::1", "closing ]"},
      {"mqtt://a:b:1883", "is not a host name or address"},
  };
  for (const auto& [url, why] : cases) {
    const auto parsed = parse_mqtt_url(url);
    ASSERT_FALSE(parsed.ok()) << url;
    EXPECT_NE(parsed.error.find(why), std::string::npos) << parsed.error;
    EXPECT_NE(parsed.error.find(std::string("\"") + url + "\""), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
}

TEST(MqttUrl, EndpointTextNamesTheBrokerAsAUrl) {
  EXPECT_EQ(endpoint_text({false, "broker", 1883}), "mqtt://broker:1883");
  EXPECT_EQ(endpoint_text({true, "::1", 8883}), "mqtts://[::1]:8883");
}

TEST(MqttQos, OnlyTheThreeLevels) {
  for (const char* text : {"0", "1", "2"}) EXPECT_TRUE(parse_qos(text).ok()) << text;
  EXPECT_EQ(parse_qos("2").value, 2);
  for (const char* text : {"", "3", "-1", "01", "one"}) {
    EXPECT_EQ(parse_qos(text).error, std::string("MQTT QoS \"") + text + "\": must be 0, 1 or 2");
  }
}

TEST(MqttTopicPrefix, RefusesWildcardsAndEmptyLevels) {
  EXPECT_TRUE(parse_topic_prefix("site/relay-1").ok());
  EXPECT_TRUE(parse_topic_prefix("x").ok());
  for (const char* text : {"", "site/+", "site/#", "/site", "site/", "site//relay"}) {
    EXPECT_FALSE(parse_topic_prefix(text).ok()) << text;
  }
}

TEST(MqttTopicPrefix, DefaultNamesHostAndPortAsSafeLevels) {
  EXPECT_EQ(default_topic_prefix("sub-7", "/dev/ttyUSB0"), "hxt8120/sub-7/ttyUSB0");
  EXPECT_EQ(default_topic_prefix("sub-7", "COM1"), "hxt8120/sub-7/COM1");
  EXPECT_EQ(default_topic_prefix("a+b#c", "/dev/"), "hxt8120/a_b_c/_");
}

class CredentialsFile : public testing::Test {
 protected:
  std::filesystem::path dir_ = make_temp_dir("hxt-mqtt-cred-XXXXXX");
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& content, mode_t mode) {
    const std::string path = (dir_ / "credentials").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    ::chmod(path.c_str(), mode);
    return path;
  }
};

TEST_F(CredentialsFile, TwoLinesUserThenPassword) {
  for (const char* content :
       {"relay-mon\ns3cret: with spaces\n", "relay-mon\r\ns3cret: with spaces\r\n",
        "relay-mon\ns3cret: with spaces"}) {
    const auto parsed = read_credentials_file(write(content, 0600));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.value.user, "relay-mon");
    EXPECT_EQ(parsed.value.password, "s3cret: with spaces");
  }
  EXPECT_TRUE(read_credentials_file(write("u\np\n", 0400)).ok());
}

TEST_F(CredentialsFile, RefusesAFileOthersMayRead) {
  for (const mode_t mode : {0640, 0604, 0620, 0644}) {
    const std::string path = write("u\np\n", mode);
    const auto parsed = read_credentials_file(path);
    ASSERT_FALSE(parsed.ok()) << std::oct << mode;
    EXPECT_NE(parsed.error.find("may be read or changed by others"), std::string::npos);
    EXPECT_NE(parsed.error.find("chmod 600 " + path), std::string::npos) << parsed.error;
  }
}

TEST_F(CredentialsFile, RefusesOtherShapesAndMissingFiles) {
  for (const char* content : {"", "user-only\n", "\npassword\n", "u\np\nthird\n", "u\n\n"}) {
    const auto parsed = read_credentials_file(write(content, 0600));
    EXPECT_NE(parsed.error.find("must hold two lines"), std::string::npos) << content;
  }
  const auto missing = read_credentials_file((dir_ / "nothing").string());
  EXPECT_NE(missing.error.find("No such file or directory"), std::string::npos);
  EXPECT_NE(read_credentials_file(dir_.string()).error.find("not a regular file"),
            std::string::npos);
}

TEST_F(CredentialsFile, OptionsParseTheWholeSet) {
  MqttOptionTexts texts;
  texts.url = "mqtt://broker";
  auto parsed = parse_mqtt_options(texts, "sub-7", "/dev/ttyS4");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_EQ(parsed.value.topic_prefix, "hxt8120/sub-7/ttyS4");
  EXPECT_EQ(parsed.value.state_qos, 0);
  EXPECT_FALSE(parsed.value.credentials);

  texts.state_qos = "1";
  texts.topic_prefix = "plant/ngr";
  texts.client_id = "logger-1";
  texts.credentials_file = write("u\np\n", 0600);
  parsed = parse_mqtt_options(texts, "sub-7", "/dev/ttyS4");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_EQ(parsed.value.state_qos, 1);
  EXPECT_EQ(parsed.value.topic_prefix, "plant/ngr");
  EXPECT_EQ(parsed.value.client_id, "logger-1");
  ASSERT_TRUE(parsed.value.credentials);
  EXPECT_EQ(parsed.value.credentials->user, "u");

  // Each bad part is reported by itself.
  const auto error_with = [&](auto change) {
    MqttOptionTexts bad = texts;
    change(bad);
    return parse_mqtt_options(bad, "h", "p").error;
  };
  EXPECT_NE(error_with([](auto& t) { t.url = "http://x"; }).find("MQTT URL"), std::string::npos);
  EXPECT_NE(error_with([](auto& t) { t.state_qos = "5"; }).find("MQTT QoS"), std::string::npos);
  EXPECT_NE(error_with([](auto& t) { t.topic_prefix = "a/#"; }).find("topic prefix"),
            std::string::npos);
  EXPECT_NE(error_with([&](auto& t) {
              t.credentials_file = write("u\np\n", 0644);
            }).find("may be read or changed by others"),
            std::string::npos);
  EXPECT_NE(
      error_with([](auto& t) { t.ca_file = "/etc/hostname"; }).find("only used with an mqtts"),
      std::string::npos);
  EXPECT_NE(error_with([](auto& t) {
              t.url = "mqtts://x";
              t.ca_file = "/nonexistent/ca.pem";
            }).find("No such file or directory"),
            std::string::npos);
}

}  // namespace
}  // namespace hxt
