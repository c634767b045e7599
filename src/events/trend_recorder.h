#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "events/event.h"
#include "events/event_detector.h"
#include "events/events_file.h"
#include "events/trend_store.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt {

// A trip became present: what a notification (window alert, sound, message) is for.
inline bool reports_new_trip(const Event& event) {
  return event.alarm && event.kind == EventKind::Trip;
}

// What the trends and events need from the running link, in one object: the monitor calls
// connected, packet, communications_lost and disconnected; the Trends page and the event list
// read store() and events(); new events also go to the events file and to on_events.
class TrendRecorder {
 public:
  using EventsAdded = std::function<void(std::span<const Event> added)>;

  // Kept in memory; the oldest go first beyond this (the events file keeps them all).
  static constexpr std::size_t max_events = 100000;

  // An empty path writes no events file.
  explicit TrendRecorder(std::string events_file_path = {},
                         EventsFile::FailureReport on_file_failure = {});

  // A new datalog base name moves the file; what is queued goes to the new one.
  void set_events_file(std::string path);
  // Called after every batch of new events, on the caller's thread.
  void set_on_events(EventsAdded on_events) { on_events_ = std::move(on_events); }

  // Connects, disconnects and communications losses also break the trend lines.
  void connected(int64_t now_ms, std::string_view port);
  // Every accepted packet, after it is decoded (its texts need not be converted yet).
  void packet(int64_t now_ms, const StatusRecord& record, const WorkingSettings& settings);
  void communications_lost(int64_t now_ms, int silence_seconds);
  void disconnected(int64_t now_ms);

  const TrendStore& store() const { return store_; }
  const std::vector<Event>& events() const { return events_; }
  const EventsFile& events_file() const { return file_; }

  // Milliseconds since 1970-01-01 UTC, now.
  static int64_t wall_clock_ms();

 private:
  void publish(std::size_t first_new);

  EventDetector detector_;
  TrendStore store_;
  std::vector<Event> events_;
  EventsFile file_;
  bool file_enabled_ = false;
  EventsAdded on_events_;
};

}  // namespace hxt
