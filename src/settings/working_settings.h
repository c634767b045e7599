#pragma once

#include <cstdint>
#include <string>

namespace hxt {

// The main window's live settings, named after their stored values; every other part reads
// and changes these, the preferences record only meets them at start and at exit.
// The stored model_type lives as the status record's unit_variant.
struct WorkingSettings {
  std::string port = "COM1";
  std::string FileName = "HXT8120";
  bool datalog_enable = false;
  bool save_main = true;
  bool save_network = true;
  bool save_tripstat = true;
  bool save_setpointstat = true;
  bool save_portA = true;
  bool save_portG = true;
  bool save_portH = true;
  bool ct_selected = false;
  bool voltage_selected = false;
  bool show_prompt = true;
  // After a communications loss or an unplugged adapter, open the port again by itself.
  bool auto_reconnect = false;
  // A trip that becomes present raises a desktop notification.
  bool trip_notifications = true;
  // File > Watch Remote Relay: the broker, the watched monitor's topic prefix (empty: the
  // logger's default for this machine and port) and whether its packets are logged too.
  std::string remote_url;
  std::string remote_topic;
  bool remote_datalog = false;
  bool use_settings = false;
  int32_t voltage = 0;
  int32_t save_rate = 5;
  int32_t ct_series = 0;
  int32_t ef_connection = 0;
  int32_t ct_primary = 200;
  int32_t ct_secondary = 0;

  bool operator==(const WorkingSettings&) const = default;
};

}  // namespace hxt
