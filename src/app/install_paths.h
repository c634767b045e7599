#pragma once

#include <QString>

namespace hxt {

// Where the program's data lies relative to its executable. Installed under a prefix the
// executable is in bin/ and the data in share/hxt8120/ and share/locale/; in the build tree
// the help folders and "locale" stand beside the executable. Nothing depends on the folder the
// program was built or installed in, so an installed tree can be moved as a whole.
struct InstallPaths {
  QString data_dir;    // the help folders' parent, with a trailing "/"; empty when unknown
  QString locale_dir;  // holds <language>/LC_MESSAGES/<domain>.mo
};

// The paths for an executable in `executable_dir`: the installed layout when
// `executable_dir`/../share/hxt8120 exists, else the build tree's.
InstallPaths install_paths_for(const QString& executable_dir);

// The paths of the running program.
InstallPaths install_paths();

}  // namespace hxt
