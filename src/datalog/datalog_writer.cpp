#include "datalog/datalog_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "datalog/append_file.h"

namespace hxt {

namespace {

// Why the day's file could not be opened or written, from the errno of the failed call.
std::string file_failure(const std::string& name, int error) {
  if (error == ELOOP) return name + " is a symbolic link; the datalog does not follow links.";
  if (error == EINVAL) return name + " is not a plain file.";
  return name + ": " + std::strerror(error);
}

}  // namespace

LocalDateTime to_local_date_time(const std::tm& tm) {
  return LocalDateTime{tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalDateTime current_local_time() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (::localtime_r(&now, &tm) == nullptr) return LocalDateTime{};
  return to_local_date_time(tm);
}

DatalogWriter::DatalogWriter(std::function<void()> on_error) : on_error_(std::move(on_error)) {}

bool DatalogWriter::write_line(const WorkingSettings& settings, const StatusRecord& record,
                               std::string_view model_text, std::string_view firmware_text,
                               bool& datalog_header_pending, const LocalDateTime& now) {
  const std::string& base = settings.FileName;
  const BaseNameFault fault = datalog_base_name_fault(base);
  int fd = -1;
  bool created = false;
  if (fault == BaseNameFault::none) {
    format_datalog_file_name(file_name_, base, now.month, now.day);
    // A link would send every line to wherever it points, so the datalog never follows one.
    fd = open_append_file(file_name_, created, LinkPolicy::Refuse);
    if (fd < 0) failure_reason_ = file_failure(file_name_, errno);
  } else {
    failure_reason_ = base_name_fault_text(fault);
  }
  // Set before anything else can fail, so an empty file left behind still gets its header.
  if (created) datalog_header_pending = true;
  if (fd >= 0 && !lock_exclusive(fd)) {
    failure_reason_ = file_name_ + " is in use by another program.";
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    if (on_error_) on_error_();
    return false;
  }

  text_.clear();
  if (datalog_header_pending) {
    append_datalog_header(text_, settings, record.unit_variant, model_text, firmware_text);
  }
  append_datalog_line(text_, settings, record, now);
  // Never leaves half a line for the next retry to append to.
  const bool written = append_whole(fd, text_);
  if (!written) failure_reason_ = file_failure(file_name_, errno);
  ::close(fd);
  if (!written) {
    if (on_error_) on_error_();
    return false;
  }
  datalog_header_pending = false;
  failure_reason_.clear();
  return true;
}

}  // namespace hxt
