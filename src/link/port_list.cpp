/*
 * Lists serial ports by reading the tty class folder, keeping entries with a device link and a
 * UART, appending absolute paths from HXT8120_EXTRA_PORTS, and sorting the whole list for display.
 */
#include "link/port_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QCollator>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <string>

#include "link/com_error.h"

namespace hxt {
namespace {

// lstat does not follow the link, so a dangling device symlink still counts as present.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A serial-core port whose type reads 0 has no UART behind it (an unused legacy ttyS slot).
bool without_uart(const std::string& entry) {
  std::ifstream type(entry + "/type");
  int value;
  // A missing or unreadable type file fails the read, so the entry is kept.
  return type >> value && value == 0;
}

QStringList device_entries(const QString& sysfs_root) {
  const std::string root = QFile::encodeName(sysfs_root).toStdString();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(root.c_str()), closedir);
  if (!dir) throw EComPort(23, errno);
  QStringList names;
  for (;;) {
    // readdir returns null both at the end and on an error; clearing errno before each call lets
    // the check after the loop tell them apart.
    errno = 0;
    const dirent* e = readdir(dir.get());
    if (!e) break;
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string entry = root + "/" + name;
    if (exists(entry + "/device") && !without_uart(entry)) names << QFile::decodeName(name.c_str());
  }
  if (errno != 0) throw EComPort(23, errno);
  return names;
}

QStringList extra_ports() {
  QStringList paths;
  for (const QString& path : qEnvironmentVariable("HXT8120_EXTRA_PORTS").split(':')) {
    if (path.startsWith('/')) paths << path;
  }
  return paths;
}

}  // namespace

void ListSerialPorts(QStringList& ports, const QString& sysfs_root) {
  QStringList names = device_entries(sysfs_root) + extra_ports();
  QCollator collator;  // the user's locale
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
    const int order = collator.compare(a, b);
    // Names the collator ranks equal, differing only in case, fall back to plain QString order, so
    // the result is the same on every run.
    return order != 0 ? order < 0 : a < b;
  });
  ports = names;
}

}  // namespace hxt
