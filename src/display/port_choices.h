#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;

namespace hxt {

// Where the port list looks up what is plugged in (tests use trees of their own).
struct PortIdentitySource {
  std::string sysfs_root = "/sys/class/tty";
  std::string by_id_dir = "/dev/serial/by-id";
};

// Fills the Comport list with the port entries, each USB adapter described after its name
// ("ttyUSB0 — FTDI FT232R USB UART (A10KZP3M)"); its stable /dev/serial/by-id link is the
// entry's tooltip and data. Selects the first entry.
void fill_port_choices(QComboBox* list, const std::vector<std::string>& entries,
                       const PortIdentitySource& source = {});

// The port to keep in the preferences for the chosen entry: its by-id link when it has one,
// which finds the same adapter after it is plugged in elsewhere; else the entry.
std::string chosen_port_setting(const QComboBox* list);

// The entry a stored port stands for: the one with that by-id link, else the one with that
// port name; -1 when none.
int find_port_choice(const QComboBox* list, std::string_view stored);

}  // namespace hxt
