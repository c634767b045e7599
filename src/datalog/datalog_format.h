#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt {

// The local date and time one datalog line is stamped with; read once per line so that the file
// name and the line's time agree across midnight.
struct LocalDateTime {
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The functions below write into a buffer the caller keeps and reuses, so that once it has grown
// formatting a line does not allocate.

// Replaces the contents of out with "<base_name>_MMDD.txt".
void format_datalog_file_name(std::string& out, std::string_view base_name, int month, int day);

// Appends the header block: an empty line, "Data File for <model>, <firmware>" and the column
// headers of the selected groups for unit_variant, each line ending in CR LF.
void append_datalog_header(std::string& out, const WorkingSettings& settings, int32_t unit_variant,
                           std::string_view model_text, std::string_view firmware_text);

// Appends one data line: the time, then the selected groups' values, ending in CR LF.
void append_datalog_line(std::string& out, const WorkingSettings& settings,
                         const StatusRecord& record, const LocalDateTime& time);

}  // namespace hxt
