#pragma once

#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt::test {

// The datalog's worked example: every group, DX-410; its line is
// "\t0.1\t10\t1.0\t250\t12\t3\t-2\t0\t0\t1\t2\t3\t4\t5\t6\t00\t00\t1A\t80\t00" after the time.
inline StatusRecord sample_record() {
  StatusRecord r;
  r.unit_variant = 0;
  r.gf_time_text = "0.1";
  r.gf_setting_text = "10";
  r.pulse_time_text = "1.0";
  r.ngr_cal = 250;
  r.ngr_current = 12;
  r.ngr_voltage = 3;
  r.ngr_change = -2;
  r.relay_status = 0;
  r.switches = 0;
  r.record_head = 1;
  r.net_mode = 2;
  r.net_gf_time = 3;
  r.net_gf_setting = 4;
  r.net_pulse_time = 5;
  r.net_switches = 6;
  r.trip_status = 0x00;
  r.setpoint_status = 0x00;
  r.port_a = 0x1A;
  r.spare_port = 0x77;  // never logged
  r.port_g = 0x80;
  r.port_h = 0x00;
  r.unit_byte = 0x45;
  return r;
}

// The datalog's column groups chosen by the bits of `mask`, in the dialog's order: main,
// network, trip status, set-point status, Port A, Port G, Port H. 0 to 127 covers every choice.
inline WorkingSettings settings_with_groups(int mask) {
  WorkingSettings s;
  s.save_main = mask & 1;
  s.save_network = mask & 2;
  s.save_tripstat = mask & 4;
  s.save_setpointstat = mask & 8;
  s.save_portA = mask & 16;
  s.save_portG = mask & 32;
  s.save_portH = mask & 64;
  return s;
}

}  // namespace hxt::test
