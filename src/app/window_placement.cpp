#include "app/window_placement.h"

#include <algorithm>

namespace hxt {

QPoint place_on_screens(const QRect& frame, const QList<QRect>& screens, const QRect& primary) {
  const QRect strip(frame.left(), frame.top(), frame.width(),
                    std::min(grab_strip_height, std::max(frame.height(), 1)));
  const int needed_width = std::min(grab_min_width, strip.width());
  const int needed_height = std::min(grab_min_height, strip.height());
  for (const QRect& screen : screens) {
    const QRect on_screen = strip.intersected(screen);
    if (on_screen.width() >= needed_width && on_screen.height() >= needed_height &&
        !on_screen.isEmpty()) {
      return frame.topLeft();
    }
  }
  if (primary.isEmpty()) return frame.topLeft();
  // Right and bottom first, so that a frame larger than the screen keeps its top-left corner
  // (and with it the title bar) on the screen.
  int x = std::min(frame.left(), primary.right() + 1 - frame.width());
  int y = std::min(frame.top(), primary.bottom() + 1 - frame.height());
  x = std::max(x, primary.left());
  y = std::max(y, primary.top());
  return {x, y};
}

}  // namespace hxt
