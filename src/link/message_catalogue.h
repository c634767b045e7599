#pragma once

#include <string>

namespace hxt {

// Binds the serial layer's text domain "cport" to the catalogues under locale_dir (the folder
// holding <language>/LC_MESSAGES/cport.mo), with UTF-8 output. Called once at start-up with
// the program's locale folder.
void bind_cport_domain(const std::string& locale_dir);

}  // namespace hxt
