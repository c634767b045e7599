/*
 * Finds the data and locale folders from the executable's folder. It prefers the installed prefix
 * layout when that share folder exists, and otherwise uses the build tree.
 */
#include "app/install_paths.h"

#include <QCoreApplication>
#include <QDir>

#include "app/product.h"

namespace hxt {

InstallPaths install_paths_for(const QString& executable_dir) {
  if (executable_dir.isEmpty()) return {};
  const QDir bin(executable_dir);
  const QString installed =
      bin.absoluteFilePath(QStringLiteral("../share/") + QString::fromLatin1(product::executable));
  if (QDir(installed).exists()) {
    // For example, an executable in /usr/bin gives "/usr/share/hxt8120/" and "/usr/share/locale".
    return {QDir::cleanPath(installed) + '/',
            QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/locale")))};
  }
  const QString beside = QDir::cleanPath(bin.absolutePath());
  return {beside + '/', beside + QStringLiteral("/locale")};
}

InstallPaths install_paths() {
  return install_paths_for(QCoreApplication::applicationDirPath());
}

}  // namespace hxt
