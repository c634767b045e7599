/*
 * Joins the event detector, the trend store, an in-memory event list and the events file behind
 * the monitor's four link callbacks. Each callback first updates the store with a sample or a gap.
 * It then records the size of events_ and lets the detector append to it. Finally it calls
 * publish, which passes only the new tail to the file and to on_events_.
 */
#include "events/trend_recorder.h"

#include <chrono>
#include <utility>

namespace hxt {

TrendRecorder::TrendRecorder(std::string events_file_path,
                             EventsFile::FailureReport on_file_failure)
    : file_(events_file_path, std::move(on_file_failure)),
      file_enabled_(!events_file_path.empty()) {}

void TrendRecorder::set_events_file(std::string path) {
  file_enabled_ = !path.empty();
  file_.set_path(std::move(path));
}

int64_t TrendRecorder::wall_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void TrendRecorder::connected(int64_t now_ms, std::string_view port) {
  store_.mark_gap(now_ms);
  const std::size_t first = events_.size();
  detector_.connected(now_ms, port, events_);
  publish(first);
}

void TrendRecorder::packet(int64_t now_ms, const StatusRecord& record,
                           const WorkingSettings& settings) {
  store_.append(make_trend_sample(now_ms, record, settings));
  const std::size_t first = events_.size();
  // Only a packet that caused events is published; a quiet packet only adds its sample.
  if (detector_.packet(now_ms, record, events_) > 0) publish(first);
}

void TrendRecorder::communications_lost(int64_t now_ms, int silence_seconds) {
  store_.mark_gap(now_ms);
  const std::size_t first = events_.size();
  detector_.communications_lost(now_ms, silence_seconds, events_);
  publish(first);
}

void TrendRecorder::disconnected(int64_t now_ms) {
  store_.mark_gap(now_ms);
  const std::size_t first = events_.size();
  detector_.disconnected(now_ms, events_);
  publish(first);
}

void TrendRecorder::publish(std::size_t first_new) {
  if (first_new >= events_.size()) return;
  const std::span<const Event> added(events_.data() + first_new, events_.size() - first_new);
  if (file_enabled_) file_.append(added);
  if (on_events_) on_events_(added);
  // The list is trimmed only after the file and the callback have used the span, because that span
  // points into events_.
  if (events_.size() > max_events) {
    events_.erase(events_.begin(),
                  events_.begin() + static_cast<std::ptrdiff_t>(events_.size() - max_events));
  }
}

}  // namespace hxt
