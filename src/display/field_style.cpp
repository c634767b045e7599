#include "display/field_style.h"

#include <QLabel>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace hxt {

void set_background_color(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void set_combo_background_color(QWidget* combo, const QColor& color) {
  QPalette palette = combo->palette();
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
    palette.setColor(role, color);
  }
  combo->setPalette(palette);
}

void set_text_color(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(role, color);
  }
  widget->setPalette(palette);
}

namespace {

constexpr char data_background_property[] = "hxt_data_background";
constexpr char data_text_property[] = "hxt_data_text";
constexpr char alarm_property[] = "hxt_alarm";

}  // namespace

void set_value_colors(QWidget* field, const QColor& background, const QColor& text) {
  field->setProperty(data_background_property, background);
  field->setProperty(data_text_property, text);
  if (!shows_alarm(field)) {
    set_background_color(field, background);
    set_text_color(field, text);
  }
}

void set_alarm(QWidget* field, bool alarm, const ColorScheme& scheme) {
  if (alarm == shows_alarm(field)) return;  // the refresh runs per packet: change only edges
  field->setProperty(alarm_property, alarm);
  if (alarm) {
    set_background_color(field, scheme.alarm_background);
    set_text_color(field, scheme.alarm_text);
    return;
  }
  const QVariant background = field->property(data_background_property);
  const QVariant text = field->property(data_text_property);
  const ColorScheme defaults;
  set_background_color(
      field, background.isValid() ? background.value<QColor>() : defaults.data_background);
  set_text_color(field, text.isValid() ? text.value<QColor>() : defaults.data_text);
}

bool shows_alarm(const QWidget* field) {
  return field->property(alarm_property).toBool();
}

QLabel* make_value_field(QWidget* parent, const QString& name) {
  auto* field = new QLabel(parent);
  field->setObjectName(name);
  field->setFrameStyle(QFrame::Box | QFrame::Plain);
  field->setLineWidth(1);
  field->setAlignment(Qt::AlignCenter);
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
