#pragma once

#include <QString>
#include <QStringList>

namespace hxt {

// Replaces the contents of ports with the machine's serial ports: the entries of sysfs_root
// that stand for a device (named as under /dev), leaving out legacy ports with no UART, then
// the absolute paths in HXT8120_EXTRA_PORTS (colon-separated); sorted case-insensitively in
// the user's locale. Opens no device. Raises code 23 with errno when the list cannot be read.
void ListSerialPorts(QStringList& ports, const QString& sysfs_root = "/sys/class/tty");

}  // namespace hxt
