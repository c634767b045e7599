/*
 * Draws a clickable status-bar panel as a shaded frame with centred text, sunken while pressed,
 * plus a style focus frame when Tab gives it focus; its size follows the font.
 */
#include "display/panel_button.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace hxt {

PanelButton::PanelButton(const QString& name, const QString& description, QWidget* parent)
    : QAbstractButton(parent) {
  setObjectName(name);
  setAccessibleDescription(description);
  // Tab reaches it; a mouse click opens its dialog without leaving a focus frame behind.
  setFocusPolicy(Qt::TabFocus);
  // The background is filled with the Window role before each paint, so the shaded panel has a
  // plain backing.
  setBackgroundRole(QPalette::Window);
  setForegroundRole(QPalette::WindowText);
  setAutoFillBackground(true);
}

QSize PanelButton::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  // The text width plus 8 pixels, and the font height plus 6, leave room for the 1-pixel frame and
  // the 2-by-1 text inset in paintEvent.
  return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 6};
}

QSize PanelButton::minimumSizeHint() const {
  return {8, fontMetrics().height() + 2};
}

void PanelButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // isDown() sinks the 1-pixel panel while the button is held.
  qDrawShadePanel(&painter, rect(), palette(), isDown(), 1);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(rect().adjusted(2, 1, -2, -1), Qt::AlignCenter, text());
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(3, 3, -3, -3);
    focus.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

}  // namespace hxt
