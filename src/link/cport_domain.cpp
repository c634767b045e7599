/*
 * Binds the "cport" gettext domain to its catalogues with UTF-8 output, preferring a "locale"
 * folder beside the executable over the installed one.
 */
#include "link/cport_domain.h"

#include <libintl.h>

#include <QDir>
#include <QFile>

#include "app/executable_dir.h"

namespace hxt {

void bind_cport_domain(const std::string& locale_dir) {
  bindtextdomain("cport", locale_dir.c_str());
  bind_textdomain_codeset("cport", "UTF-8");
}

std::string default_cport_locale_dir() {
  const QString dir = executable_dir();
  if (!dir.isEmpty() && QDir(dir + "locale").exists()) {
    // Encoded as a local file name for bindtextdomain.
    return QFile::encodeName(dir + "locale").toStdString();
  }
  return HXT_INSTALLED_LOCALE_DIR;
}

}  // namespace hxt
