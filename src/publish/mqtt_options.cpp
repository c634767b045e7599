/*
 * Turns the option texts from a command line or settings file into checked MQTT options. Each
 * parser returns either a value or a one-line reason that quotes the text it refused.
 * parse_mqtt_options runs the URL, client id, CA file, credentials file, QoS and topic prefix
 * checks in that order and stops at the first refusal, so only one reason is reported. Options
 * left empty keep the MqttOptions defaults, except the topic prefix, which falls back to one built
 * from the host name and port name. endpoint_text turns a parsed endpoint back into URL form for
 * messages.
 */
#include "publish/mqtt_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace hxt {
namespace {

// The quotes make an empty or space-filled text visible in a refusal message.
std::string quoted(std::string_view text) {
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "x" + std::string.
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

// Only the error is set and the value stays default-built, so ok() is false only when the reason
// given is non-empty.
template <typename T>
Parsed<T> refuse(std::string error) {
  Parsed<T> result;
  result.error = std::move(error);
  return result;
}

// from_chars alone would accept a leading number such as "80x", so the end pointer must reach the
// end of the text. Empty text, a sign other than minus, overflow, 0 and values above 65535 are
// refused, e.g. "70000" fails the range check.
std::optional<int> parse_port(std::string_view text) {
  int port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || port < 1 ||
      port > 65535) {
    return std::nullopt;
  }
  return port;
}

// A topic level may not hold the wildcards, the separator or NUL.
std::string safe_level(std::string_view text) {
  std::string level;
  for (const char c : text) {
    level += (c == '/' || c == '+' || c == '#' || c == '\0') ? '_' : c;
  }
  // An empty name would leave an empty level (a // in the topic), so it becomes a single _; "a+b"
  // gives "a_b".
  return level.empty() ? "_" : level;
}

}  // namespace

Parsed<MqttEndpoint> parse_mqtt_url(std::string_view url) {
  const auto bad = [&](std::string_view why) {
    return refuse<MqttEndpoint>("MQTT URL " + quoted(url) + ": " + std::string(why));
  };
  MqttEndpoint endpoint;
  std::string_view rest;
  // Each scheme sets its own default port, which a port in the URL then replaces.
  if (url.starts_with("mqtt://")) {
    rest = url.substr(7);
  } else if (url.starts_with("mqtts://")) {
    endpoint.tls = true;
    endpoint.port = 8883;
    rest = url.substr(8);
  } else {
    return bad("must start with mqtt:// or mqtts://");
  }
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.find('@') != std::string_view::npos) {
    return bad("user and password belong in a credentials file, not in the URL");
  }
  if (rest.find_first_of("/?#") != std::string_view::npos) {
    return bad("takes a host and a port only, no path");
  }
  std::string_view host = rest;
  std::optional<std::string_view> port_text;
  if (rest.starts_with('[')) {  // [IPv6 address]
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return bad("an IPv6 address needs its closing ]");
    host = rest.substr(1, close - 1);
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return bad("expected :port after the IPv6 address");
      port_text = after.substr(1);
    }
  } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port_text = rest.substr(colon + 1);
  }
  if (host.empty()) return bad("no host");
  // The bracket test lets an IPv6 host keep its colons; any other host with a space, tab, bracket
  // or colon is refused.
  if (host.find_first_of(" \t[]:") != std::string_view::npos && !rest.starts_with('[')) {
    return bad("the host " + quoted(host) + " is not a host name or address");
  }
  if (port_text) {
    const auto port = parse_port(*port_text);
    if (!port) return bad("the port must be a number from 1 to 65535");
    endpoint.port = *port;
  }
  endpoint.host = std::string(host);
  Parsed<MqttEndpoint> result;
  result.value = std::move(endpoint);
  return result;
}

// Only the exact one-character texts pass, so " 1", "01" and "1.0" are refused; the value is the
// digit minus '0'.
Parsed<int> parse_qos(std::string_view text) {
  if (text == "0" || text == "1" || text == "2") {
    Parsed<int> result;
    result.value = text[0] - '0';
    return result;
  }
  return refuse<int>("MQTT QoS " + quoted(text) + ": must be 0, 1 or 2");
}

// The checks run in order and the first that fails gives the reason. The 60000-byte bound keeps
// the prefix under MQTT's 65535-byte topic length once suffixes such as /events are appended.
Parsed<std::string> parse_topic_prefix(std::string_view text) {
  const auto bad = [&](std::string_view why) {
    return refuse<std::string>("MQTT topic prefix " + quoted(text) + ": " + std::string(why));
  };
  if (text.empty()) return bad("is empty");
  if (text.find_first_of("+#") != std::string_view::npos) {
    return bad("may not hold the wildcards + or #");
  }
  if (text.find('\0') != std::string_view::npos) return bad("may not hold a NUL character");
  if (text.front() == '/' || text.back() == '/') return bad("may not start or end with /");
  if (text.find("//") != std::string_view::npos) return bad("has an empty level (//)");
  if (text.size() > 60000) return bad("is too long");
  Parsed<std::string> result;
  result.value = std::string(text);
  return result;
}

Parsed<MqttCredentials> read_credentials_file(const std::string& path) {
  const std::string name = "MQTT credentials file " + path;
  // The checks below run through fstat on this same descriptor, so they apply to the file actually
  // read. O_NOCTTY keeps a terminal from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refuse<MqttCredentials>(name + ": " + std::strerror(errno));
  struct stat st {};
  std::string content;
  std::string error;
  if (::fstat(fd, &st) != 0) {
    error = name + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = name + ": not a regular file";
  } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    // Masking with 07777 leaves at most four octal digits, which fit the eight-byte buffer with
    // the NUL.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    error = name + " may be read or changed by others (mode " + mode + "); run: chmod 600 " + path;
  } else {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A read interrupted by a signal before any data is simply repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = name + ": " + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      content.append(buffer, static_cast<std::size_t>(n));
      // The size is checked after each append, so reading stops soon after 64 KiB instead of
      // taking in a file of any size.
      if (content.size() > 65536) {
        error = name + ": too large for a user and a password";
        break;
      }
    }
  }
  ::close(fd);
  if (!error.empty()) return refuse<MqttCredentials>(error);

  // Line 1: user, line 2: password; a final line end and CR LF line ends are allowed.
  std::string_view rest = content;
  // Returns the text up to the next \n without a trailing \r and leaves rest empty once no \n is
  // left, so a last line without a line end still counts.
  const auto take_line = [&rest]() {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  };
  MqttCredentials credentials;
  credentials.user = std::string(take_line());
  credentials.password = std::string(take_line());
  // "u\np\n" passes with rest empty, but "u\np\n\n" leaves "\n" in rest and is refused, as is a
  // missing user or password.
  if (credentials.user.empty() || credentials.password.empty() || !rest.empty()) {
    return refuse<MqttCredentials>(name + ": must hold two lines, the user and then the password");
  }
  Parsed<MqttCredentials> result;
  result.value = std::move(credentials);
  return result;
}

// Example: host "bench" and port "/dev/ttyUSB0" give "hxt8120/bench/ttyUSB0"; only the text after
// the port name's last / is kept.
std::string default_topic_prefix(std::string_view hostname, std::string_view port_name) {
  if (const auto slash = port_name.rfind('/'); slash != std::string_view::npos) {
    port_name = port_name.substr(slash + 1);
  }
  return "hxt8120/" + safe_level(hostname) + "/" + safe_level(port_name);
}

Parsed<MqttOptions> parse_mqtt_options(const MqttOptionTexts& texts, std::string_view hostname,
                                       std::string_view port_name) {
  MqttOptions options;
  const auto endpoint = parse_mqtt_url(texts.url);
  if (!endpoint.ok()) return refuse<MqttOptions>(endpoint.error);
  options.endpoint = endpoint.value;

  // 65535 is the longest string an MQTT length field can carry.
  if (texts.client_id.size() > 65535) {
    return refuse<MqttOptions>("MQTT client id: longer than 65535 bytes");
  }
  options.client_id = texts.client_id;

  // A CA file without TLS is refused rather than ignored. access only checks that the file can be
  // read now; its contents are not read here.
  if (!texts.ca_file.empty()) {
    if (!options.endpoint.tls) {
      return refuse<MqttOptions>("MQTT CA file " + texts.ca_file +
                                 ": only used with an mqtts:// URL");
    }
    if (::access(texts.ca_file.c_str(), R_OK) != 0) {
      return refuse<MqttOptions>("MQTT CA file " + texts.ca_file + ": " + std::strerror(errno));
    }
    options.ca_file = texts.ca_file;
  }

  if (!texts.credentials_file.empty()) {
    auto credentials = read_credentials_file(texts.credentials_file);
    if (!credentials.ok()) return refuse<MqttOptions>(credentials.error);
    options.credentials = std::move(credentials.value);
  }

  if (!texts.state_qos.empty()) {
    const auto qos = parse_qos(texts.state_qos);
    if (!qos.ok()) return refuse<MqttOptions>(qos.error);
    options.state_qos = qos.value;
  }

  // A prefix given by the user must pass parse_topic_prefix; the default is built from safe levels
  // and is not run through those checks.
  if (texts.topic_prefix.empty()) {
    options.topic_prefix = default_topic_prefix(hostname, port_name);
  } else {
    const auto prefix = parse_topic_prefix(texts.topic_prefix);
    if (!prefix.ok()) return refuse<MqttOptions>(prefix.error);
    options.topic_prefix = prefix.value;
  }

  Parsed<MqttOptions> result;
  result.value = std::move(options);
  return result;
}

std::string endpoint_text(const MqttEndpoint& endpoint) {
  const bool v6 = endpoint.host.find(':') != std::string::npos;
  return std::string(endpoint.tls ? "mqtts://" : "mqtt://") + (v6 ? "[" : "") + endpoint.host +
         (v6 ? "]" : "") + ":" + std::to_string(endpoint.port);
}

}  // namespace hxt
