#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "events/event.h"

namespace hxt {

// The first line of every events file.
inline constexpr std::string_view events_file_header = "Time\tUnit\tKind\tEvent";

// "<base>_events.txt": beside the day's datalog files (<base>_MMDD.txt), one file for all days,
// since an intermittent fault is chased across midnight.
std::string events_file_name(std::string_view datalog_base_name);

// ISO 8601 local time with milliseconds and the UTC offset in force then,
// e.g. "2026-08-25T14:03:27.250+02:00".
std::string format_event_time(int64_t time_ms);

// Appends one line: time, unit, kind, text, separated by TAB and ending in CR LF like the
// datalog. TAB, CR and LF inside a text become blanks, so a line is always one event.
void append_event_line(std::string& out, const Event& event);

// Appends events to the events file: created with its header line, appended, never truncated,
// a symbolic link or anything but a regular file refused, each batch written whole or not at
// all. Events that cannot be written stay queued and go out with the next call; the failure is
// reported once per episode (the first failure after start or after a success).
class EventsFile {
 public:
  using FailureReport = std::function<void(const std::string& message)>;

  // Queued events beyond this are dropped, oldest first, and counted.
  static constexpr std::size_t max_queued = 100000;

  explicit EventsFile(std::string path, FailureReport on_failure = {});

  const std::string& path() const { return path_; }
  // A new base name: what is queued goes to the new file.
  void set_path(std::string path);

  // Queues the events and writes everything queued. True when nothing is left queued.
  bool append(std::span<const Event> events);
  // Writes what is queued (for a timer while an episode lasts).
  bool retry();

  std::size_t queued() const { return queue_.size(); }
  std::size_t dropped() const { return dropped_; }

 private:
  bool flush();

  std::string path_;
  FailureReport on_failure_;
  std::deque<Event> queue_;
  std::size_t dropped_ = 0;
  bool failing_ = false;
  std::string text_;
};

}  // namespace hxt
