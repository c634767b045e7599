#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace hxt {

// The program sets colours only in pairs, a text colour with the background it stands on, so
// that whatever the desktop theme gives the other roles, nothing it colours becomes unreadable.

// The contrast of two colours, from 1 (the same) to 21 (black on white), after the relative
// luminance of sRGB colours as accessibility guidelines define it.
double contrast_ratio(const QColor& a, const QColor& b);

// Black or white, whichever reads better on the background.
QColor readable_text_on(const QColor& background);

// Sets the background role to `background` and the text role to `text` in every colour group;
// disabled text is drawn halfway between the two, so that it still looks disabled.
void set_color_pair(QPalette& palette, QPalette::ColorRole background_role,
                    const QColor& background, QPalette::ColorRole text_role, const QColor& text);

// The widget's own palette gets the pair for each of its surfaces: Window with WindowText,
// Button with ButtonText, Base with Text.
void set_widget_colors(QWidget* widget, const QColor& background, const QColor& text);

}  // namespace hxt
