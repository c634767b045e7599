/*
 * Formats events as tab-separated lines and appends them to the events file through a queue.
 * append adds the events to queue_, drops the oldest beyond max_queued, then calls flush. flush
 * opens the file for appending with links refused, takes an exclusive lock, builds the whole batch
 * in text_ and writes it in one call. On success the queue empties and the failure episode ends.
 * On failure the events stay queued for the next append or retry, and on_failure_ hears of it only
 * when the episode begins.
 */
#include "events/events_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "datalog/append_file.h"

namespace hxt {

namespace {

void append_clean(std::string& out, std::string_view text) {
  // Each TAB, CR or LF becomes a blank, so these characters can only appear as field separators
  // and line ends.
  for (char c : text) out += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
}

std::string failure_message(const std::string& path, int error) {
  std::string message = "Cannot write the events file " + path + ": ";
  // Turns the errno of the open, lock or write into words for three known cases; any other code
  // uses the library's strerror text.
  message += error == ELOOP         ? "it is a symbolic link"
             : error == EINVAL      ? "it is not a regular file"
             : error == EWOULDBLOCK ? "another program holds it locked"
                                    : std::strerror(error);
  message += ". Events are kept and written as soon as the file can be written again.";
  return message;
}

}  // namespace

std::string events_file_name(std::string_view datalog_base_name) {
  std::string name(datalog_base_name);
  name += "_events.txt";
  return name;
}

std::string format_event_time(int64_t time_ms) {
  // Floor division, so times before 1970 still format. For example, -1 ms gives seconds -1 and
  // millis 999, which is 23:59:59.999 UTC on the day before.
  int64_t seconds = time_ms / 1000;
  int64_t millis = time_ms % 1000;
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // tm_gmtoff is the offset east of UTC in seconds at that moment, so daylight saving is followed.
  // For example, -19800 s is -330 minutes, which prints as "-05:30".
  const long offset_minutes = tm.tm_gmtoff / 60;
  const char sign = offset_minutes < 0 ? '-' : '+';
  const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(millis), sign, magnitude / 60, magnitude % 60);
  return buf;
}

void append_event_line(std::string& out, const Event& event) {
  out += format_event_time(event.time_ms);
  out += '\t';
  append_clean(out, event.unit);
  out += '\t';
  out += event_kind_name(event.kind);
  out += '\t';
  append_clean(out, event.text);
  out += "\r\n";
}

EventsFile::EventsFile(std::string path, FailureReport on_failure)
    : path_(std::move(path)), on_failure_(std::move(on_failure)) {}

void EventsFile::set_path(std::string path) {
  path_ = std::move(path);
  // A new path starts a new episode, so the first failure on the new file is reported again.
  failing_ = false;
}

bool EventsFile::append(std::span<const Event> events) {
  for (const Event& e : events) queue_.push_back(e);
  // Trimming happens before the write, so a file that stays unwritable holds memory at max_queued
  // events; dropped_ counts what was lost.
  while (queue_.size() > max_queued) {
    queue_.pop_front();
    ++dropped_;
  }
  return flush();
}

bool EventsFile::retry() {
  return flush();
}

bool EventsFile::flush() {
  if (queue_.empty()) return true;
  bool created = false;
  int error = 0;
  int fd = open_append_file(path_, created, LinkPolicy::Refuse);
  if (fd < 0) {
    error = errno;
  } else if (!lock_exclusive(fd)) {
    error = errno;
    ::close(fd);
    fd = -1;
  }
  bool written = false;
  if (fd >= 0) {
    text_.clear();
    // An empty file, new or left empty by a failed first write, still needs its header.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size == 0) {
      text_ += events_file_header;
      text_ += "\r\n";
    }
    for (const Event& e : queue_) append_event_line(text_, e);
    // All queued events go in one append_whole call. If it fails, the queue is kept whole and the
    // same events are built again on the next flush.
    written = append_whole(fd, text_);
    // Falls back to EIO when errno is zero, so the message always names a cause.
    if (!written) error = errno != 0 ? errno : EIO;
    ::close(fd);
  }
  if (written) {
    queue_.clear();
    failing_ = false;
    return true;
  }
  // failing_ stays set until a write succeeds, so repeated failures call on_failure_ only once.
  if (!failing_) {
    failing_ = true;
    if (on_failure_) on_failure_(failure_message(path_, error));
  }
  return false;
}

}  // namespace hxt
