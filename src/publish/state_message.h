#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt {

// A message's time stamp in local time, broken down so that building a message stays a pure
// function of its inputs.
struct MessageTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int utc_offset_minutes = 0;  // east of UTC positive
};

MessageTime local_message_time(std::chrono::system_clock::time_point when);
// Appends "YYYY-MM-DDThh:mm:ss.mmm+hh:mm".
void append_iso_time(std::string& out, const MessageTime& time);

// What the state message needs beyond the record: the unit as the status bar names it and
// whether the amperes and volts are configured (else they read "Not Configured", as on the pages).
struct StateTexts {
  std::string_view unit;
  bool ct_selected = false;
  bool voltage_selected = false;
};

// The unit's name: "DX-410", "DX-410HV", "DX-410AU", or "MRX-7410" whenever the unit byte says
// the unit names itself so.
std::string_view unit_text(const StatusRecord& record);

// Decodes a packet into record and fills its derived fields and every display text, as the
// display refresh does, but without touching the window's settings.
void prepare_record(std::span<const uint8_t, packet_size> packet, StatusRecord& record,
                    const WorkingSettings& settings);

// Replaces out with the JSON state message of one packet; record is the packet decoded and
// converted (prepare_record). The buffer keeps its capacity, so a reused one stops allocating.
void build_state_message(std::string& out, const StatusRecord& record,
                         std::span<const uint8_t, packet_size> packet, int32_t count,
                         const StateTexts& texts, const MessageTime& time);

// Replaces out with a JSON event message; an empty unit is written as null (no packet yet).
void build_event_message(std::string& out, const MessageTime& time, std::string_view unit,
                         std::string_view kind, std::string_view text);

}  // namespace hxt
