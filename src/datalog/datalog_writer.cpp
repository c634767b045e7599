#include "datalog/datalog_writer.h"

#include <unistd.h>

#include <utility>

#include "datalog/append_file.h"

namespace hxt {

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
  // A zero byte would silently shorten the path the kernel sees.
  const bool name_ok = base.size() <= datalog_base_name_max && base.find('\0') == std::string::npos;
  int fd = -1;
  bool created = false;
  if (name_ok) {
    format_datalog_file_name(file_name_, base, now.month, now.day);
    fd = open_append_file(file_name_, created, LinkPolicy::Follow);
  }
  // Set before anything else can fail, so an empty file left behind still gets its header.
  if (created) datalog_header_pending = true;
  if (fd >= 0 && !lock_exclusive(fd)) {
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
  const bool written = append_whole(fd, text_);
  ::close(fd);
  if (!written) {
    if (on_error_) on_error_();
    return false;
  }
  datalog_header_pending = false;
  return true;
}

bool DatalogErrorGate::should_report() {
  if (open_) return false;
  open_ = true;
  return true;
}

}  // namespace hxt
