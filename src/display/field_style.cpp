/*
 * Builds and colours the program's labels, dialogs and panels through their own palettes. A value
 * field keeps its data colours and its alarm state as dynamic properties on the widget itself, so
 * set_value_colors and set_alarm can be called in either order. Data colours set during an alarm
 * are only stored, and set_alarm(false) paints them later. set_alarm touches the palette only when
 * the alarm state actually flips.
 */
#include "display/field_style.h"

#include <QLabel>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "display/theme_palette.h"

namespace hxt {

void set_background_color(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  set_color_pair(palette, QPalette::Window, color, QPalette::WindowText, readable_text_on(color));
  widget->setPalette(palette);
  // Without auto-fill the Window colour set above is not painted behind the widget.
  widget->setAutoFillBackground(true);
}

void dress_dialog(QWidget* dialog, const char* name, const QString& title,
                  const QColor& background) {
  dialog->setObjectName(QLatin1String(name));
  dialog->setWindowTitle(title);
  set_background_color(dialog, background);
}

void set_combo_background_color(QWidget* combo, const QColor& color) {
  set_widget_colors(combo, color, readable_text_on(color));
}

void set_field_colors(QWidget* widget, const QColor& background, const QColor& text) {
  set_widget_colors(widget, background, text);
  widget->setAutoFillBackground(true);
}

namespace {

// Property names under which a value field carries its data colours and alarm flag; until
// set_alarm first runs, the flag is absent and reads as false.
constexpr char data_background_property[] = "hxt_data_background";
constexpr char data_text_property[] = "hxt_data_text";
constexpr char alarm_property[] = "hxt_alarm";

}  // namespace

void set_value_colors(QWidget* field, const QColor& background, const QColor& text) {
  field->setProperty(data_background_property, background);
  field->setProperty(data_text_property, text);
  // During an alarm only the stored colours change; the alarm pair stays on screen.
  if (!shows_alarm(field)) set_field_colors(field, background, text);
}

void set_alarm(QWidget* field, bool alarm, const ColorScheme& scheme) {
  if (alarm == shows_alarm(field)) return;  // the refresh runs per packet: change only edges
  field->setProperty(alarm_property, alarm);
  if (alarm) {
    set_field_colors(field, scheme.alarm_background, scheme.alarm_text);
    return;
  }
  // A field that never had set_value_colors called has invalid properties and falls back to a
  // default ColorScheme's data pair.
  const QVariant background = field->property(data_background_property);
  const QVariant text = field->property(data_text_property);
  const ColorScheme defaults;
  set_field_colors(field,
                   background.isValid() ? background.value<QColor>() : defaults.data_background,
                   text.isValid() ? text.value<QColor>() : defaults.data_text);
}

// An absent property is an invalid QVariant, which toBool turns into false.
bool shows_alarm(const QWidget* field) {
  return field->property(alarm_property).toBool();
}

QLabel* make_value_field(QWidget* parent, const QString& name) {
  auto* field = new QLabel(parent);
  field->setObjectName(name);
  field->setFrameStyle(QFrame::Box | QFrame::Plain);
  field->setLineWidth(1);
  field->setAlignment(Qt::AlignCenter);
  // Auto-fill lets the palette's background show behind the label's text.
  field->setAutoFillBackground(true);
  return field;
}

QLabel* make_caption(QWidget* parent, const QString& name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

QLabel* make_heading(QWidget* parent, const QString& name, const QString& text) {
  QLabel* label = make_caption(parent, name, text);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QWidget* make_column(QWidget* parent, const char* name) {
  auto* column = new QWidget(parent);
  column->setObjectName(QLatin1String(name));
  return column;
}

}  // namespace hxt
