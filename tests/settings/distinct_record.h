#pragma once

#include "settings/preferences.h"

namespace hxt {

// Every value differs from its read default, and the integers from one another, so that a
// value read from or written to the wrong place shows.
inline PreferencesRecord distinct_record() {
  PreferencesRecord r;
  r.port = "ttyUSB3";
  r.FileName = "/var/log/relay/site4";
  r.datalog_enable = true;
  r.save_main = false;
  r.save_network = true;
  r.save_tripstat = false;
  r.save_setpointstat = true;
  r.save_portA = false;
  r.save_portG = true;
  r.save_portH = false;
  r.ct_selected = true;
  r.voltage_selected = true;
  r.show_prompt = false;
  r.auto_reconnect = true;
  r.trip_notifications = false;
  r.remote_url = "mqtts://broker.plant:8883";
  r.remote_topic = "site4/relay one";
  r.remote_datalog = true;
  r.use_settings = true;
  r.Top = -40;
  r.Left = 1210;
  r.voltage = 7;
  r.save_rate = 30;
  r.model_type = 2;
  r.ct_series = 3;
  r.ef_connection = 4;
  r.ct_primary = 1500;
  r.ct_secondary = 6;
  r.color_background = "#000080";
  r.color_clickable = "#f0e68c";
  r.color_data_background = "#101010";
  r.color_data_text = "#ffff00";
  r.window_geometry = "AdnQywADAAAAAAAoAAAAMgAAAvcAAAFd";
  return r;
}

}  // namespace hxt
