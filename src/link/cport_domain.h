#pragma once

#include <string>

namespace hxt {

// The catalogue folder used at start-up: "locale" beside the executable when it exists,
// else the installed share/locale.
std::string default_cport_locale_dir();

// Binds the serial layer's text domain "cport" to the catalogues under locale_dir (the folder
// holding <language>/LC_MESSAGES/cport.mo), with UTF-8 output. Called once at start-up.
void bind_cport_domain(const std::string& locale_dir = default_cport_locale_dir());

}  // namespace hxt
