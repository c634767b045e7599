#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace hxt {

// A process that has a device open.
struct PortHolder {
  pid_t pid = 0;
  std::string program;  // its command name (/proc/<pid>/comm), such as "cat" or "minicom"

  bool operator==(const PortHolder&) const = default;
};

// The other processes of this user that hold `device_path` open, in order of process id. A
// program that reads a serial port without locking it (cat, a terminal program) does not keep
// the port from opening, so only this shows that the bytes go elsewhere. Looks through every
// /proc/<pid>/fd/* for the same device (st_rdev); this process and processes whose descriptors
// cannot be read are skipped. Empty when the device cannot be looked at.
std::vector<PortHolder> find_port_holders(const std::string& device_path);

// "ttyUSB0 is open in another program: cat (process 1234)." naming every holder; empty for none.
std::string port_holders_message(std::string_view port_name,
                                 const std::vector<PortHolder>& holders);

// Shown when a connected port has delivered no bytes for a few seconds.
std::string no_data_hint(std::string_view port_name);

}  // namespace hxt
