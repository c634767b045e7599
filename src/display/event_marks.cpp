#include "display/event_marks.h"

#include <QPainter>
#include <QPen>

namespace hxt {

void EventMarks::draw(QPainter& painter, const QRectF& plot, int64_t from_ms, int64_t to_ms) const {
  const double span = static_cast<double>(to_ms - from_ms);
  for (const Event& e : events) {
    if (e.time_ms < from_ms || e.time_ms > to_ms) continue;
    const double x = plot.left() + plot.width() * static_cast<double>(e.time_ms - from_ms) / span;
    QPen pen(e.alarm ? alarm : marker);
    // Trips and faults that end are drawn in the alarm colour too, dashed, so the pair shows
    // how long the trip lasted.
    const bool trip_kind = e.kind == EventKind::Trip || e.kind == EventKind::Fault;
    if (trip_kind && !e.alarm) {
      pen.setColor(alarm);
      pen.setStyle(Qt::DashLine);
    } else if (!e.alarm) {
      pen.setStyle(Qt::DotLine);
    }
    pen.setWidthF(e.alarm ? 2.0 : 1.0);
    painter.setPen(pen);
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }
}

}  // namespace hxt
