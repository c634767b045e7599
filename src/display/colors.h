#pragma once

#include <QColor>

namespace hxt {

// The window's four colours: the defaults, until the user picks others (kept with the
// preferences).
struct ColorScheme {
  QColor background{192, 192, 192};            // silver
  QColor clickable_background{192, 220, 192};  // money green
  QColor data_background{255, 255, 255};       // white
  QColor data_text{0, 0, 0};                   // black
  // A trip or fault while it is reported: text and background always go together, so the
  // pair stays readable whatever the desktop theme; not user-chosen.
  QColor alarm_background{204, 0, 0};
  QColor alarm_text{255, 255, 255};
};

// Indicator colours of the status bar.
inline const QColor indicator_red{255, 0, 0};
inline const QColor indicator_yellow{255, 255, 0};
inline const QColor indicator_lime{0, 255, 0};
inline const QColor indicator_aqua{0, 255, 255};

}  // namespace hxt
