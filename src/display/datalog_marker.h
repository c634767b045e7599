#pragma once

#include <QPixmap>

namespace hxt {

// The 16 x 16 picture of the Details page's datalog markers and legend; drawn here when the
// program's resources do not carry it.
QPixmap datalog_marker_pixmap();

}  // namespace hxt
