#include "datalog/datalog_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "settings/preferences.h"

namespace hxt {

namespace {

// Opens the day's file, creating it when missing; created tells which happened.
int open_datalog_file(const std::string& name, bool& created) {
  // A second round covers the file being removed between the two opens.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      created = false;
      return fd;
    }
    if (errno != ENOENT) return -1;
  }
  return -1;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool datalog_base_name_accepted(std::string_view base_name) {
  // Counted in characters, as the dialog and the stored preferences count it; a zero byte would
  // silently shorten the path the kernel sees.
  return text_length(base_name) <= datalog_base_name_max &&
         base_name.find('\0') == std::string_view::npos;
}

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
  const bool name_ok = datalog_base_name_accepted(base);
  int fd = -1;
  bool created = false;
  if (name_ok) {
    format_datalog_file_name(file_name_, base, now.month, now.day);
    fd = open_datalog_file(file_name_, created);
  }
  // Set before anything else can fail, so an empty file left behind still gets its header.
  if (created) datalog_header_pending = true;
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    if (on_error_) on_error_();
    return false;
  }

  bool written = false;
  const off_t previous_length = ::lseek(fd, 0, SEEK_END);
  if (previous_length >= 0) {
    text_.clear();
    if (datalog_header_pending) {
      append_datalog_header(text_, settings, record.unit_variant, model_text, firmware_text);
    }
    append_datalog_line(text_, settings, record, now);
    written = write_all(fd, text_);
    if (!written) {
      // Never leave half a line for the next retry to append to.
      while (::ftruncate(fd, previous_length) != 0 && errno == EINTR) {
      }
    }
  }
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
