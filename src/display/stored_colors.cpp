/*
 * Converts the four scheme colours between QColor and the text kept in the preferences record.
 * Reading parses each string and keeps the scheme's default for any that does not parse; writing
 * stores each as "#rrggbb".
 */
#include "display/stored_colors.h"

#include <QString>
#include <string>

namespace hxt {
namespace {

QColor read_color(const std::string& text, const QColor& fallback) {
  const QColor color = QColor::fromString(QString::fromStdString(text));
  // toRgb keeps stored colours in one spec, whatever notation the text used.
  return color.isValid() ? color.toRgb() : fallback;
}

std::string color_text(const QColor& color) {
  // HexRgb drops alpha, so a colour with transparency comes back opaque.
  return color.toRgb().name(QColor::HexRgb).toStdString();
}

}  // namespace

ColorScheme stored_colors(const WindowLook& record) {
  ColorScheme scheme;
  scheme.background = read_color(record.color_background, scheme.background);
  scheme.clickable_background = read_color(record.color_clickable, scheme.clickable_background);
  scheme.data_background = read_color(record.color_data_background, scheme.data_background);
  scheme.data_text = read_color(record.color_data_text, scheme.data_text);
  return scheme;
}

void store_colors(WindowLook& record, const ColorScheme& scheme) {
  record.color_background = color_text(scheme.background);
  record.color_clickable = color_text(scheme.clickable_background);
  record.color_data_background = color_text(scheme.data_background);
  record.color_data_text = color_text(scheme.data_text);
}

}  // namespace hxt
