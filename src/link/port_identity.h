#pragma once

#include <string>
#include <string_view>

namespace hxt {

// What the system knows of the device behind a serial port: for a USB adapter, the strings
// its USB device reports, and the link udev keeps for it under /dev/serial/by-id, which names
// the same adapter whichever ttyUSB number it gets on the next plug-in.
struct PortIdentity {
  std::string vendor_id;  // "0403"; empty when the port is no USB device
  std::string product_id;
  std::string manufacturer;
  std::string product;
  std::string serial;
  std::string by_id_path;  // the stable link, empty when there is none

  bool usb() const { return !vendor_id.empty(); }
};

// Reads the identity of port `name` ("ttyUSB0") from sysfs_root/<name>/device, walking up to
// the USB device (the folder holding idVendor), and finds the link in by_id_dir that resolves
// to <by_id_dir>/../../<name>. Reads files only; opens no device. An absolute name or one the
// tree does not know gives an empty identity.
PortIdentity identify_port(std::string_view name, const std::string& sysfs_root = "/sys/class/tty",
                           const std::string& by_id_dir = "/dev/serial/by-id");

// "FTDI FT232R USB UART (A10KZP3M)": manufacturer and product (the product alone when it
// already starts with the manufacturer, vendor and product ids when neither is known), then
// the serial number; empty for a port that is no USB device.
std::string port_description(const PortIdentity& identity);

// A port-list entry with the description after the port's name and before a probe's mark:
// "ttyUSB0 — FTDI FT232R USB UART (A10KZP3M)  (in use)". port_entry_name still gives the name.
std::string describe_port_entry(std::string_view entry, const PortIdentity& identity);

}  // namespace hxt
