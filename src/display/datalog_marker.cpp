/*
 * Supplies the datalog marker picture. It is the resource image scaled into a marker_size square,
 * or a drawn blue rounded square with a white tick when the resource cannot be loaded.
 */
#include "display/datalog_marker.h"

#include <QPainter>
#include <QPen>

#include "display/page_layout.h"

namespace hxt {
namespace {

// Drawn on a transparent pixmap; the half-pixel coordinates keep the one-pixel border sharp under
// antialiasing.
QPixmap drawn_marker() {
  QPixmap pixmap(marker_size, marker_size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0, 64, 128), 1));
  painter.setBrush(QColor(0, 120, 215));
  painter.drawRoundedRect(QRectF(0.5, 0.5, marker_size - 1, marker_size - 1), 3, 3);
  painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF tick[] = {{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}};
  painter.drawPolyline(tick, 3);
  return pixmap;
}

}  // namespace

QPixmap datalog_marker_pixmap() {
  const QPixmap loaded(QStringLiteral(":/hxt8120/datalog_marker.png"));
  if (loaded.isNull()) return drawn_marker();
  // KeepAspectRatio fits a non-square image inside the square instead of stretching it.
  return loaded.scaled(marker_size, marker_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace hxt
