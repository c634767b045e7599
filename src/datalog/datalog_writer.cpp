#include "datalog/datalog_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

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
    // A link would send every line to wherever it points, so the datalog never follows one.
    fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      created = false;
      return fd;
    }
    if (errno != ENOENT) return -1;
  }
  return -1;
}

// Why the day's file could not be opened or written, from the errno of the failed call.
std::string file_failure(const std::string& name, int error) {
  if (error == ELOOP) return name + " is a symbolic link; the datalog does not follow links.";
  return name + ": " + std::strerror(error);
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
    fd = open_datalog_file(file_name_, created);
    if (fd < 0) failure_reason_ = file_failure(file_name_, errno);
  } else {
    failure_reason_ = base_name_fault_text(fault);
  }
  // Set before anything else can fail, so an empty file left behind still gets its header.
  if (created) datalog_header_pending = true;
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    failure_reason_ = file_name_ + " is in use by another program.";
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
      failure_reason_ = file_failure(file_name_, errno);
      // Never leave half a line for the next retry to append to.
      while (::ftruncate(fd, previous_length) != 0 && errno == EINTR) {
      }
    }
  }
  if (previous_length < 0) failure_reason_ = file_failure(file_name_, errno);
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
