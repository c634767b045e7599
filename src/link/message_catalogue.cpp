/*
 * Registers the serial layer's gettext domain with its catalogue folder and UTF-8 output.
 */
#include "link/message_catalogue.h"

#include <libintl.h>

namespace hxt {

void bind_cport_domain(const std::string& locale_dir) {
  bindtextdomain("cport", locale_dir.c_str());
  bind_textdomain_codeset("cport", "UTF-8");
}

}  // namespace hxt
