#pragma once

#include <QColor>
#include <QRectF>
#include <cstdint>
#include <vector>

#include "events/event.h"

class QPainter;

namespace hxt {

// The events of a trend strip's span, drawn as vertical lines across its plot: alarms solid in
// the alarm colour, the end of a trip or fault dashed in it, the others dotted in the marker
// colour.
struct EventMarks {
  std::vector<Event> events;
  QColor alarm{204, 0, 0};
  QColor marker{90, 90, 90};

  // The marks of the events within [from_ms, to_ms], the plot's width standing for that span.
  void draw(QPainter& painter, const QRectF& plot, int64_t from_ms, int64_t to_ms) const;
};

}  // namespace hxt
