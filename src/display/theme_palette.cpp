/*
 * Computes contrast between colours from sRGB relative luminance and writes text and background
 * colours into palettes as matched pairs. readable_text_on picks black or white by comparing the
 * two contrast ratios, and set_widget_colors applies one pair to each of a widget's three surface
 * roles through set_color_pair.
 */
#include "display/theme_palette.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace hxt {
namespace {

double linear_channel(double srgb) {
  // Undoes the sRGB curve: 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
  return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

double relative_luminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * linear_channel(rgb.redF()) + 0.7152 * linear_channel(rgb.greenF()) +
         0.0722 * linear_channel(rgb.blueF());
}

QColor halfway(const QColor& a, const QColor& b) {
  const QColor x = a.toRgb();
  const QColor y = b.toRgb();
  // Per-channel integer average, alpha dropped; black and white give (127, 127, 127).
  return QColor((x.red() + y.red()) / 2, (x.green() + y.green()) / 2, (x.blue() + y.blue()) / 2);
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  // The 0.05 on both sides keeps black from dividing by zero: white on black gives 1.05 / 0.05 =
  // 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_text_on(const QColor& background) {
  const QColor black(0, 0, 0);
  const QColor white(255, 255, 255);
  // A tie goes to black.
  return contrast_ratio(black, background) >= contrast_ratio(white, background) ? black : white;
}

void set_color_pair(QPalette& palette, QPalette::ColorRole background_role,
                    const QColor& background, QPalette::ColorRole text_role, const QColor& text) {
  palette.setColor(background_role, background);
  palette.setColor(text_role, text);
  // Only the disabled group gets the mid colour; the normal groups keep the text colour set just
  // above.
  palette.setColor(QPalette::Disabled, text_role, halfway(text, background));
}

void set_widget_colors(QWidget* widget, const QColor& background, const QColor& text) {
  QPalette palette = widget->palette();
  set_color_pair(palette, QPalette::Window, background, QPalette::WindowText, text);
  set_color_pair(palette, QPalette::Button, background, QPalette::ButtonText, text);
  set_color_pair(palette, QPalette::Base, background, QPalette::Text, text);
  widget->setPalette(palette);
}

}  // namespace hxt
