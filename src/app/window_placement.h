#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace hxt {

// A window's title strip is its top grab_strip_height pixels; the user can grab it when a piece
// at least grab_min_width wide and grab_min_height tall lies on one screen.
inline constexpr int grab_strip_height = 24;
inline constexpr int grab_min_width = 48;
inline constexpr int grab_min_height = 8;

// Where a window whose frame would stand at `frame` goes, given the available areas of the
// screens and of the primary screen: where it is when the user can still reach its title strip
// on some screen, else moved the least distance that brings the whole frame (or as much of it
// as fits, top-left first) onto the primary screen. A stored position from another monitor
// layout must not leave the window out of reach.
QPoint place_on_screens(const QRect& frame, const QList<QRect>& screens, const QRect& primary);

}  // namespace hxt
