#pragma once

#include <QChartView>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "display/event_marks.h"
#include "display/trend_window.h"
#include "events/event.h"
#include "events/trend_store.h"

class QAreaSeries;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace hxt {

// One strip of the Trends page: the min/max envelope of one quantity against wall-clock time,
// with the events of the span drawn as vertical lines. It reports the user's wheel and drag as
// requests; what is shown is always decided by the page.
class TrendStrip : public QChartView {
  Q_OBJECT

 public:
  explicit TrendStrip(QWidget* parent = nullptr);

  // At most this many separate pieces of line; gaps beyond are drawn joined.
  static constexpr std::size_t max_segments = 200;

  // Draws channel `channel` of the points (NaN minima and maxima are left out) over
  // [from_ms, to_ms], the value axis titled `caption`. The line breaks at the view's breaks.
  void show_points(const TrendView& view, std::size_t channel, int64_t from_ms, int64_t to_ms,
                   const QString& caption, const QString& time_format);
  void set_events(std::vector<Event> events) { marks_.events = std::move(events); }
  void set_colors(const QColor& line, const QColor& alarm, const QColor& marker);
  void set_time_labels_visible(bool visible);

  // The value axis as drawn, for tests and the CSV export.
  double value_min() const;
  double value_max() const;
  int drawn_points() const { return drawn_points_; }
  // The pieces of line drawn, oldest first: the upper edge of each envelope.
  std::vector<QList<QPointF>> segments() const;

 signals:
  // Wheel: zoom by factor (below 1 zooms in) around the time under the pointer.
  void zoom_requested(int64_t anchor_ms, double factor);
  // Drag: move the span by this much (negative: towards older data).
  void pan_requested(int64_t delta_ms);

 protected:
  void drawForeground(QPainter* painter, const QRectF& rect) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place_plot_area();
  int64_t time_at(double x) const;
  // The n-th piece of line, made when first needed.
  QAreaSeries* segment(std::size_t n);

  std::vector<QAreaSeries*> areas_;  // owned by the chart; beyond the drawn ones empty
  std::size_t drawn_segments_ = 0;
  QColor line_{0, 90, 200};
  QDateTimeAxis* time_axis_ = nullptr;
  QValueAxis* value_axis_ = nullptr;
  EventMarks marks_;
  TimeRange range_{0, 1};
  int drawn_points_ = 0;
  bool time_labels_ = true;
  std::optional<double> drag_x_;  // where the pointer was while dragging
};

}  // namespace hxt
