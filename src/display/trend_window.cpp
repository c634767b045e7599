/*
 * Holds the state of the Trends page's time window and derives values from it: the span length a
 * preset or the whole store stands for, a zoomed range around an anchor, the time-label format for
 * the current width and a status text. Zooming is clamped between 10 seconds and 400 days, and
 * set_range keeps every range at least 1 ms wide.
 */
#include "display/trend_window.h"

#include <QDateTime>
#include <algorithm>

namespace hxt {

namespace {

constexpr int64_t minute_ms = 60 * 1000;
constexpr int64_t hour_ms = 60 * minute_ms;
constexpr int64_t shortest_span_ms = 10 * 1000;
constexpr int64_t longest_span_ms = 400 * 24 * hour_ms;

}  // namespace

int64_t TrendWindow::span_ms(const TrendStore* store) const {
  switch (span) {
    case TrendSpan::OneMinute:
      return minute_ms;
    case TrendSpan::TenMinutes:
      return 10 * minute_ms;
    case TrendSpan::OneHour:
      return hour_ms;
    case TrendSpan::EightHours:
      return 8 * hour_ms;
    case TrendSpan::Day:
      return 24 * hour_ms;
    case TrendSpan::All:
      break;
  }
  // The All span with no stored data falls back to ten minutes.
  if (store == nullptr || store->empty()) return 10 * minute_ms;
  // From the oldest sample to whichever is later, the newest sample or last_now_ms, plus one
  // second.
  return std::max(last_now_ms, store->newest_time()) - store->oldest_time() + 1000;
}

void TrendWindow::set_range(int64_t from, int64_t to) {
  range = {from, std::max(to, from + 1)};
}

TimeRange TrendWindow::zoomed(int64_t anchor_ms, double factor) const {
  const double width = static_cast<double>(range.width());
  const double wanted = std::clamp(width * factor, static_cast<double>(shortest_span_ms),
                                   static_cast<double>(longest_span_ms));
  // The anchor keeps its share of the width: range 0 to 60000, anchor 15000, factor 0.8 gives
  // 48000 wide with share 0.25, so 3000 to 51000.
  const double share = width > 0 ? static_cast<double>(anchor_ms - range.from_ms) / width : 1.0;
  const int64_t from = anchor_ms - static_cast<int64_t>(share * wanted);
  return {from, from + static_cast<int64_t>(wanted)};
}

TimeRange TrendWindow::at_least_shortest(int64_t from, int64_t to) {
  return {from, std::max(to, from + shortest_span_ms)};
}

QString TrendWindow::time_format() const {
  const int64_t width = range.width();
  // Up to 2 hours shows seconds, up to 36 hours minutes, and wider ranges add the day and month.
  if (width <= 2 * hour_ms) return QStringLiteral("HH:mm:ss");
  if (width <= 36 * hour_ms) return QStringLiteral("HH:mm");
  return QStringLiteral("dd.MM. HH:mm");
}

QString TrendWindow::state_text() const {
  QString state = paused      ? QStringLiteral("Paused")
                  : following ? QStringLiteral("Live")
                              : QStringLiteral("History");
  // Dates are added only for a range with a real extent.
  if (range.to_ms > range.from_ms) {
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    state += QStringLiteral(": %1 to %2")
                 .arg(QDateTime::fromMSecsSinceEpoch(range.from_ms).toString(format),
                      QDateTime::fromMSecsSinceEpoch(range.to_ms).toString(format));
  }
  return state;
}

}  // namespace hxt
