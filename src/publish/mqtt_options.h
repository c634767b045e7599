#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hxt {

// Where the broker listens: mqtt://host:port (plain, 1883) or mqtts://host:port (TLS, 8883).
struct MqttEndpoint {
  bool tls = false;
  std::string host;
  int port = 1883;

  bool operator==(const MqttEndpoint&) const = default;
};

// User and password, read from a file so that neither appears in the process list.
struct MqttCredentials {
  std::string user;
  std::string password;
};

// Everything the publisher and the remote source need to reach a broker.
struct MqttOptions {
  MqttEndpoint endpoint;
  std::string client_id;  // empty: the library makes a random one, with a clean session
  std::string ca_file;    // mqtts: the certificate authority to trust; empty: the system's
  std::optional<MqttCredentials> credentials;
  int state_qos = 0;
  std::string topic_prefix;
  std::size_t event_queue_limit = 256;  // events kept while the broker is unreachable
  int reconnect_min_ms = 1000;          // the wait before a reconnect doubles up to the maximum
  int reconnect_max_ms = 60000;
  int keepalive_s = 30;
};

// The options as texts, the way a command line or a settings file gives them; empty means not
// given.
struct MqttOptionTexts {
  std::string url;
  std::string client_id;
  std::string ca_file;
  std::string credentials_file;
  std::string state_qos;
  std::string topic_prefix;
};

// A parsed value, or a one-line reason why the text was refused.
template <typename T>
struct Parsed {
  T value{};
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

Parsed<MqttEndpoint> parse_mqtt_url(std::string_view url);
// "0", "1" or "2".
Parsed<int> parse_qos(std::string_view text);
// A topic name of one or more levels, without wildcards, without a leading or trailing '/'.
Parsed<std::string> parse_topic_prefix(std::string_view text);
// Two lines, the user then the password; refused unless only its owner may read it.
Parsed<MqttCredentials> read_credentials_file(const std::string& path);

// "hxt8120/<hostname>/<port name>", the port's device path reduced to its last part and both
// made safe as topic levels.
std::string default_topic_prefix(std::string_view hostname, std::string_view port_name);

// The whole set; hostname and port name give the default topic prefix.
Parsed<MqttOptions> parse_mqtt_options(const MqttOptionTexts& texts, std::string_view hostname,
                                       std::string_view port_name);

// "mqtt://host:port" or "mqtts://host:port", as messages name the broker.
std::string endpoint_text(const MqttEndpoint& endpoint);

}  // namespace hxt
