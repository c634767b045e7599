/*
 * Adds a trailing "/" to the application folder, so file names can be appended directly.
 */
#include "app/executable_dir.h"

#include <QCoreApplication>

namespace hxt {

QString executable_dir() {
  QString dir = QCoreApplication::applicationDirPath();
  if (dir.isEmpty()) return {};
  if (!dir.endsWith('/')) dir += '/';
  return dir;
}

}  // namespace hxt
