/*
 * Builds the port list by probing each listed port with the link's own port object, and records
 * why the last probe failed. A probe fails when opening or closing throws, or when another process
 * of the same user has the device open. Such a process counts only if it is not the far end of a
 * pseudo-terminal.
 */
#include "link/port_discovery.h"

#include <QStringList>

#include <exception>

#include "link/com_error.h"
#include "link/port_entry.h"
#include "link/port_holders.h"
#include "link/port_list.h"

namespace hxt {

std::vector<std::string> PortDiscovery::Find_Comports() {
  QStringList ports;
  ListSerialPorts(ports, sysfs_root_);
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(ports.size()));
  bool probing = true;
  for (const QString& port : ports) {
    std::string entry = port.toStdString();
    // From the first empty entry on, that entry and every later one are listed without a probe.
    if (entry.empty()) probing = false;
    if (probing && !Test_Comport(entry)) entry += probe_failure_mark(failure_.system_error);
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool PortDiscovery::Test_Comport(const std::string& name) {
  try {
    port_.SetPort(QString::fromStdString(name));
    port_.Open();
    port_.Close();
    // A program that reads the port without locking it lets it open, and takes its bytes.
    const std::vector<PortHolder> holders = find_port_holders(port_device_path(name));
    if (!holders.empty()) {
      failure_ = {-1, port_holders_message(name, holders)};
      return false;
    }
    failure_ = {};
    return true;
  } catch (const EComPort& e) {
    failure_ = {e.SystemErrorCode(), e.what()};
  } catch (const std::exception& e) {
    failure_ = {-1, e.what()};
  }
  return false;
}

}  // namespace hxt
