#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "datalog/datalog_format.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt {

// What the window shows when a datalog line cannot be written.
inline constexpr std::string_view datalog_error_text = "Cannot Open File";
inline constexpr std::string_view datalog_error_caption = "File Error 2";

// Longest base name accepted, in characters; with "_MMDD.txt" the file name stays within 253.
inline constexpr std::size_t datalog_base_name_max = 244;

// Whether write_line logs to this base name; others fail as "Cannot Open File".
bool datalog_base_name_accepted(std::string_view base_name);

LocalDateTime to_local_date_time(const std::tm& tm);

// The local date and time now, for stamping a line.
LocalDateTime current_local_time();

// Appends one line (and the header block when due) to the day's datalog file, opening, locking
// and closing the file each time; it keeps only its buffers between lines.
class DatalogWriter {
 public:
  // on_error is called, once per failed line, when the file cannot be opened, created or locked,
  // the base name is refused, or the line cannot be written whole. It runs after the writer is
  // done with the file and may re-enter write_line (a modal message box runs an event loop).
  explicit DatalogWriter(std::function<void()> on_error);

  // Returns true when the line was written. datalog_header_pending is set when the day's file
  // is created and cleared only after a successful write; a failed write leaves the file as
  // it was before the call.
  bool write_line(const WorkingSettings& settings, const StatusRecord& record,
                  std::string_view model_text, std::string_view firmware_text,
                  bool& datalog_header_pending, const LocalDateTime& now);

 private:
  std::function<void()> on_error_;
  std::string file_name_;
  std::string text_;
};

// Keeps a second error box from stacking on one that is still open: retries that fail while the
// box is shown stay silent, the next failure after it is closed shows it again.
class DatalogErrorGate {
 public:
  // True when no box is open; the caller then shows one and calls report_closed afterwards.
  bool should_report();
  void report_closed() { open_ = false; }

 private:
  bool open_ = false;
};

}  // namespace hxt
