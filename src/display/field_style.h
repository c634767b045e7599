#pragma once

#include <QColor>
#include <QString>

#include "display/colors.h"

class QLabel;
class QWidget;

namespace hxt {

// Value fields and panels take their colours from their own palette, so a colour change
// reaches them whether or not they are shown. Every colour goes with its text colour: a
// background alone gets black or white text, whichever reads better on it, so that a dark
// desktop theme's light text never lands on the program's light colours.
void set_background_color(QWidget* widget, const QColor& color);
// A dialog's object name, caption and background, set as every dialog of the program sets them.
void dress_dialog(QWidget* dialog, const char* name, const QString& title,
                  const QColor& background);
// A combo box paints its face and its list in other palette roles than a label.
void set_combo_background_color(QWidget* combo, const QColor& color);
// A field or panel filled with the background and written in the text colour.
void set_field_colors(QWidget* widget, const QColor& background, const QColor& text);

// A value field's data colours. They are kept on the field, so a field that shows an alarm keeps
// the alarm pair now and takes these colours back when the alarm ends.
void set_value_colors(QWidget* field, const QColor& background, const QColor& text);
// Shows the field in the scheme's alarm pair while alarm is true, in its data colours otherwise.
void set_alarm(QWidget* field, bool alarm, const ColorScheme& scheme = ColorScheme{});
bool shows_alarm(const QWidget* field);

// A column of a page: a plain container the layout places the rows in.
QWidget* make_column(QWidget* parent, const char* name);

// A value field: a bordered static text with centred text and its own background.
QLabel* make_value_field(QWidget* parent, const QString& name);

// A caption or heading label; headings are bold.
QLabel* make_caption(QWidget* parent, const QString& name, const QString& text);
QLabel* make_heading(QWidget* parent, const QString& name, const QString& text);

}  // namespace hxt
