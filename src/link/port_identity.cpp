/*
 * Builds a readable identity for a serial port from files alone. identify_port resolves the port's
 * sysfs device link, climbs to the folder holding idVendor and reads the USB strings there, then
 * scans the by-id folder for a symlink that leads back to the port. port_description turns those
 * strings into one line, and describe_port_entry splices that line into a port-list entry after
 * the name that port_entry_name finds.
 */
#include "link/port_identity.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "link/port_entry.h"

namespace hxt {
namespace {

namespace fs = std::filesystem;

// A USB adapter's tty hangs a few levels below its USB device (port, interface, device).
constexpr int max_levels_up = 6;

// A missing file or a blank first line gives an empty string; otherwise spaces, tabs and carriage
// returns are cut from both ends, so "  FT232R USB UART\r" reads "FT232R USB UART".
std::string read_attribute(const fs::path& folder, const char* name) {
  std::ifstream file(folder / name);
  std::string line;
  if (!std::getline(file, line)) return {};
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
}

// Every symlink is resolved first, so parent_path climbs the real device tree. The start folder
// and at most six parents (seven folders) are checked, stopping early at the root; when none holds
// idVendor the path is empty, which is how a port with no USB device reads.
fs::path usb_device_folder(const fs::path& device_link) {
  std::error_code error;
  fs::path folder = fs::canonical(device_link, error);
  if (error) return {};
  for (int level = 0; level <= max_levels_up && folder.has_relative_path(); ++level) {
    if (fs::is_regular_file(folder / "idVendor", error)) return folder;
    folder = folder.parent_path();
  }
  return {};
}

// The expected target is built lexically, so /dev/serial/by-id with ttyUSB0 gives /dev/ttyUSB0;
// relative link targets are joined to by_id_dir before comparing, and a folder that cannot be read
// gives no match.
std::string find_by_id_link(std::string_view name, const fs::path& by_id_dir) {
  const fs::path device = (by_id_dir / ".." / ".." / name).lexically_normal();
  std::error_code error;
  std::vector<std::string> links;
  for (fs::directory_iterator it(by_id_dir, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code link_error;
    const fs::path target = fs::read_symlink(it->path(), link_error);
    if (link_error) continue;
    const fs::path resolved = target.is_absolute() ? target : by_id_dir / target;
    if (resolved.lexically_normal() == device) links.push_back(it->path().string());
  }
  // One adapter can have several links; the same one each time.
  if (links.empty()) return {};
  return *std::min_element(links.begin(), links.end());
}

}  // namespace

PortIdentity identify_port(std::string_view name, const std::string& sysfs_root,
                           const std::string& by_id_dir) {
  PortIdentity identity;
  // A name with a slash, such as an absolute path, is no entry of the tty class folder, so it
  // keeps the empty identity without touching the file system.
  if (name.empty() || name.find('/') != std::string_view::npos) return identity;
  const fs::path usb = usb_device_folder(fs::path(sysfs_root) / name / "device");
  if (!usb.empty()) {
    identity.vendor_id = read_attribute(usb, "idVendor");
    identity.product_id = read_attribute(usb, "idProduct");
    identity.manufacturer = read_attribute(usb, "manufacturer");
    identity.product = read_attribute(usb, "product");
    identity.serial = read_attribute(usb, "serial");
  }
  // Searched even when no USB folder was found, so by_id_path can be set while usb() is false.
  identity.by_id_path = find_by_id_link(name, by_id_dir);
  return identity;
}

std::string port_description(const PortIdentity& identity) {
  if (!identity.usb()) return {};
  std::string text;
  if (identity.product.empty() && identity.manufacturer.empty()) {
    text = "USB ";
    text += identity.vendor_id;
    text += ':';
    text += identity.product_id;
  } else if (identity.manufacturer.empty() || identity.product.starts_with(identity.manufacturer)) {
    text = identity.product;
  } else {
    text = identity.manufacturer;
    if (!identity.product.empty()) text += ' ' + identity.product;
  }
  if (!identity.serial.empty()) {
    text += " (";
    text += identity.serial;
    text += ')';
  }
  return text;
}

std::string describe_port_entry(std::string_view entry, const PortIdentity& identity) {
  const std::string description = port_description(identity);
  std::string name = port_entry_name(entry);
  // Without a USB description the entry comes back unchanged; otherwise whatever followed the name
  // in the entry, such as a probe's mark, stays after the description.
  if (description.empty()) return std::string(entry);
  std::string text = name;
  text += port_description_separator;
  text += description;
  text += entry.substr(name.size());
  return text;
}

}  // namespace hxt
