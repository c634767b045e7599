/*
 * Draws one quantity's min/max envelope as a set of QAreaSeries pieces, reusing a growing pool of
 * pieces across redraws and clearing those a shorter view does not need. show_points rebuilds the
 * pieces, the value range and the time axis from a TrendView; place_plot_area fixes the plot
 * margins on every resize so strips line up. Mouse wheel and drag are turned into times through
 * time_at and emitted as zoom and pan requests instead of changing the axes here. drawForeground
 * paints the event marks on top, clipped to the plot area.
 */
#include "display/trend_strip.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QValueAxis>
#include <QWheelEvent>
#include <cmath>
#include <limits>

namespace hxt {

TrendStrip::TrendStrip(QWidget* parent) : QChartView(parent) {
  // The view comes with a chart it owns; a chart handed to setChart would leave that one to
  // nobody.
  QChart* chart = this->chart();
  chart->legend()->hide();
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->setBackgroundRoundness(0);
  time_axis_ = new QDateTimeAxis(chart);
  value_axis_ = new QValueAxis(chart);
  chart->addAxis(time_axis_, Qt::AlignBottom);
  chart->addAxis(value_axis_, Qt::AlignLeft);
  segment(0);
  time_axis_->setTickCount(7);
  value_axis_->setTickCount(5);
  value_axis_->setLabelFormat(QStringLiteral("%.4g"));
  // With the plot area placed by hand, Qt Charts counts a whole axis title against the labels'
  // room and cuts them to "..."; the margin left of the plot holds both.
  value_axis_->setTruncateLabels(false);
  QFont title = value_axis_->titleFont();
  // The value axis title is shrunk to 85% so that it fits beside the labels in the fixed left
  // margin.
  title.setPointSizeF(title.pointSizeF() * 0.85);
  value_axis_->setTitleFont(title);
  setRenderHint(QPainter::Antialiasing, false);
  setMinimumHeight(120);
  setFocusPolicy(Qt::StrongFocus);
  // Only the line colour is new here; the alarm and marker colours are passed back as marks_
  // already holds them.
  set_colors(QColor(0, 90, 200), marks_.alarm, marks_.marker);
}

// Grows the pool one piece at a time up to index n; each new piece gets both axes, a 1.5 px pen in
// line_ and a fill of line_ at alpha 70. Pieces are never removed, only emptied.
QAreaSeries* TrendStrip::segment(std::size_t n) {
  while (areas_.size() <= n) {
    QChart* chart = this->chart();
    auto* area = new QAreaSeries(new QLineSeries(chart), new QLineSeries(chart));
    chart->addSeries(area);
    area->attachAxis(time_axis_);
    area->attachAxis(value_axis_);
    QPen pen(line_);
    pen.setWidthF(1.5);
    area->setPen(pen);
    QColor fill = line_;
    fill.setAlpha(70);
    area->setBrush(fill);
    areas_.push_back(area);
  }
  return areas_[n];
}

void TrendStrip::set_colors(const QColor& line, const QColor& alarm, const QColor& marker) {
  marks_.alarm = alarm;
  marks_.marker = marker;
  line_ = line;
  QPen pen(line);
  pen.setWidthF(1.5);
  QColor fill = line;
  fill.setAlpha(70);
  for (QAreaSeries* area : areas_) {
    area->setPen(pen);
    area->setBrush(fill);
  }
  // Pieces made later by segment take line_, so the new colour reaches them too.
  update();
}

std::vector<QList<QPointF>> TrendStrip::segments() const {
  std::vector<QList<QPointF>> pieces;
  for (std::size_t i = 0; i < drawn_segments_; ++i) {
    // Only the first drawn_segments_ pieces; emptied leftovers in the pool are not returned.
    pieces.push_back(areas_[i]->upperSeries()->points());
  }
  return pieces;
}

void TrendStrip::set_time_labels_visible(bool visible) {
  time_axis_->setLabelsVisible(visible);
  time_labels_ = visible;
  place_plot_area();
}

void TrendStrip::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  place_plot_area();
}

void TrendStrip::place_plot_area() {
  // The same left edge and width in every strip, so one moment is at one x in all of them.
  constexpr double left = 84;
  constexpr double right = 44;
  constexpr double top = 10;
  const double bottom = time_labels_ ? 34 : 10;
  const QSizeF size = chart()->size();
  // When the view is smaller than the margins, the plot area keeps its last rectangle.
  if (size.width() <= left + right || size.height() <= top + bottom) return;
  chart()->setPlotArea(
      QRectF(left, top, size.width() - left - right, size.height() - top - bottom));
}

void TrendStrip::show_points(const TrendView& view, std::size_t channel, int64_t from_ms,
                             int64_t to_ms, const QString& caption, const QString& time_format) {
  // The range is kept at least 1 ms wide, so the time axis never gets equal ends and pans have a
  // non-zero width to scale.
  range_ = {from_ms, std::max(to_ms, from_ms + 1)};
  QList<QPointF> upper;
  QList<QPointF> lower;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  std::size_t pieces = 0;
  drawn_points_ = 0;
  // An empty piece takes no segment, so breaks in a row or a stretch of only NaN buckets do not
  // leave empty pieces.
  const auto end_piece = [&] {
    if (upper.isEmpty()) return;
    drawn_points_ += static_cast<int>(upper.size());
    QAreaSeries* area = segment(pieces++);
    area->upperSeries()->replace(upper);
    area->lowerSeries()->replace(lower);
    upper.clear();
    lower.clear();
  };
  auto next_break = view.breaks.begin();
  for (std::size_t i = 0; i < view.points.size(); ++i) {
    if (next_break != view.breaks.end() && *next_break == i) {
      ++next_break;
      // Once 199 pieces are closed, further breaks are ignored and the 200th piece takes every
      // point that remains, joined across its gaps.
      if (pieces + 1 < max_segments) end_piece();
    }
    const TrendPoint& p = view.points[i];
    const float min = p.min[channel];
    const float max = p.max[channel];
    // A skipped NaN bucket does not break the line; the buckets on either side stay in the same
    // piece.
    if (std::isnan(min) || std::isnan(max)) continue;
    // A bucket is drawn across its width, so a step in the envelope sits where it happened.
    const double start = static_cast<double>(p.time_ms);
    upper.append(QPointF(start, max));
    lower.append(QPointF(start, min));
    // With a bucket width, each bucket gives two points: at 1000 ms with width 500 the max is
    // drawn flat from 1000 to 1500.
    if (view.width_ms > 0) {
      const double end = static_cast<double>(p.time_ms + view.width_ms);
      upper.append(QPointF(end, max));
      lower.append(QPointF(end, min));
    }
    lo = std::min(lo, static_cast<double>(min));
    hi = std::max(hi, static_cast<double>(max));
  }
  end_piece();
  // The pieces of a longer view before stay, empty, for the next one.
  for (std::size_t i = pieces; i < drawn_segments_; ++i) {
    areas_[i]->upperSeries()->clear();
    areas_[i]->lowerSeries()->clear();
  }
  drawn_segments_ = pieces;
  // True when no point was drawn, since lo is still infinity and hi minus infinity; the axis then
  // shows 0 to 1.
  if (!(lo <= hi)) {
    lo = 0;
    hi = 1;
  }
  // Pads by 8% of the spread, at least 0.5: a flat line at 230 gives 229.5 to 230.5 before nice
  // numbers round it.
  const double pad = std::max((hi - lo) * 0.08, 0.5);
  value_axis_->setRange(lo - pad, hi + pad);
  value_axis_->applyNiceNumbers();
  value_axis_->setTitleText(caption);
  time_axis_->setFormat(time_format);
  time_axis_->setRange(QDateTime::fromMSecsSinceEpoch(range_.from_ms),
                       QDateTime::fromMSecsSinceEpoch(range_.to_ms));
  viewport()->update();
}

double TrendStrip::value_min() const {
  return value_axis_->min();
}
double TrendStrip::value_max() const {
  return value_axis_->max();
}

void TrendStrip::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  const QRectF plot = chart()->plotArea();
  if (plot.width() <= 0) return;
  painter->save();
  painter->setClipRect(plot);
  marks_.draw(*painter, plot, range_.from_ms, range_.to_ms);
  painter->restore();
}

int64_t TrendStrip::time_at(double x) const {
  const QRectF plot = chart()->plotArea();
  if (plot.width() <= 0) return range_.from_ms;
  // Linear across the plot, clamped to its edges: with the plot at left 84 and 400 wide, x 284 is
  // halfway through the range.
  const double share = std::clamp((x - plot.left()) / plot.width(), 0.0, 1.0);
  return range_.from_ms + static_cast<int64_t>(share * static_cast<double>(range_.width()));
}

void TrendStrip::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y();
  if (steps == 0) return;
  // Only the sign of the wheel counts; 0.8 and 1.25 are inverses, so one step in and one step out
  // restore the width.
  emit zoom_requested(time_at(event->position().x()), steps > 0 ? 0.8 : 1.25);
  event->accept();
}

void TrendStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Only the left button starts a drag, but the event is accepted for every button.
    drag_x_ = event->position().x();
    setCursor(Qt::ClosedHandCursor);
  }
  event->accept();
}

void TrendStrip::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_x_) return;
  const QRectF plot = chart()->plotArea();
  const double dx = event->position().x() - *drag_x_;
  // Moves under 2 px are ignored without moving drag_x_, so small steps add up until they pass 2
  // px.
  if (plot.width() <= 0 || std::abs(dx) < 2) return;
  drag_x_ = event->position().x();
  // Dragging right gives a negative delta: 100 px over a 400 px plot of 10 minutes asks to move
  // 150000 ms towards older data.
  emit pan_requested(
      static_cast<int64_t>(-dx / plot.width() * static_cast<double>(range_.width())));
}

void TrendStrip::mouseReleaseEvent(QMouseEvent* event) {
  // A release of any button ends the drag.
  drag_x_.reset();
  unsetCursor();
  event->accept();
}

}  // namespace hxt
