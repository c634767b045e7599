#pragma once

#include "display/colors.h"
#include "settings/preferences.h"

namespace hxt {

// The four user colours as the preferences keep them. A colour stored empty or unreadable
// starts as the program's default.
ColorScheme stored_colors(const WindowLook& look);
void store_colors(WindowLook& look, const ColorScheme& scheme);

}  // namespace hxt
