#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace hxt::test {

// A made-up machine laid out as the kernel and udev lay it out: sys/devices with a USB device,
// its interface and the usb-serial port below it; sys/class/tty/<name> linking to the tty's
// folder, whose `device` link points at the port; dev/serial/by-id with relative links such as
// udev makes ("../../ttyUSB0").
class FakeMachine {
 public:
  using path = std::filesystem::path;
  path root() const { return dir_.path().toStdString(); }
  std::string sysfs() const { return (root() / "sys/class/tty").string(); }
  std::string by_id() const { return (root() / "dev/serial/by-id").string(); }

  // A USB adapter on bus port `usb_port`; only the attributes given exist.
  void add_usb(const std::string& tty, const std::string& usb_port,
               const std::map<std::string, std::string>& attributes) {
    const std::filesystem::path usb = root() / "sys/devices/pci0000:00/0000:00:14.0/usb1" / usb_port;
    const std::filesystem::path port = usb / (usb_port + ":1.0") / tty;
    std::filesystem::create_directories(port / "tty" / tty);
    for (const auto& [name, value] : attributes) std::ofstream(usb / name) << value << "\n";
    link_class(tty, port / "tty" / tty, port);
  }

  // A port on the board: its device is a platform device with no USB parent.
  void add_board_port(const std::string& tty) {
    const std::filesystem::path device = root() / "sys/devices/pnp0/00:05";
    std::filesystem::create_directories(device / "tty" / tty);
    std::ofstream(device / "vendor") << "0x8086\n";
    link_class(tty, device / "tty" / tty, device);
  }

  void add_by_id(const std::string& link, const std::string& target) {
    std::filesystem::create_directories(by_id());
    std::filesystem::create_symlink(target, std::filesystem::path(by_id()) / link);
  }

 private:
  void link_class(const std::string& tty, const std::filesystem::path& tty_folder, const std::filesystem::path& device) {
    std::filesystem::create_directories(sysfs());
    const std::filesystem::path entry = std::filesystem::path(sysfs()) / tty;
    std::filesystem::create_symlink(std::filesystem::relative(tty_folder, entry.parent_path()), entry);
    std::filesystem::create_symlink(std::filesystem::relative(device, tty_folder), tty_folder / "device");
  }

  QTemporaryDir dir_;
};

}  // namespace hxt::test
