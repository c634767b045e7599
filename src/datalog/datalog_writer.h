#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "datalog/datalog_format.h"
#include "link/status_record.h"
#include "settings/datalog_base_name.h"
#include "settings/working_settings.h"

namespace hxt {

// What the window shows when a datalog line cannot be written.
inline constexpr std::string_view datalog_error_text = "Cannot Open File";
inline constexpr std::string_view datalog_error_caption = "File Error 2";

LocalDateTime to_local_date_time(const std::tm& tm);

// The local date and time now, for stamping a line.
LocalDateTime current_local_time();

// Appends one line (and the header block when due) to the day's datalog file, opening, locking
// and closing the file each time; it keeps only its buffers between lines.
class DatalogWriter {
 public:
  // on_error is called, once per failed line, when the file cannot be opened, created or locked,
  // the base name is refused, or the line cannot be written whole, with errno telling why. It
  // runs after the writer is done with the file.
  explicit DatalogWriter(std::function<void()> on_error);

  // Returns true when the line was written. datalog_header_pending is set when the day's file
  // is created and cleared only after a successful write; a failed write leaves the file as
  // it was before the call.
  bool write_line(const WorkingSettings& settings, const StatusRecord& record,
                  std::string_view model_text, std::string_view firmware_text,
                  bool& datalog_header_pending, const LocalDateTime& now);

  // Why the last line failed, naming the file ("... is a symbolic link ...", the system's text
  // for a missing folder or a full disk); empty after a line was written. Valid in on_error.
  const std::string& failure_reason() const { return failure_reason_; }

 private:
  std::function<void()> on_error_;
  std::string failure_reason_;
  std::string file_name_;
  std::string text_;
};

}  // namespace hxt
