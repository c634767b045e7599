/*
 * Helpers for port-list entries and open failures. They strip an entry down to its port name, pick
 * the mark a failed probe earns, and map a port name to its device path. They also build the
 * message shown when a port will not open; for EACCES that message names the group the device
 * belongs to.
 */
#include "link/port_entry.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace hxt {

std::string port_entry_name(std::string_view entry) {
  // At most one mark is stripped, and only from the end. The text is then cut at the first
  // separator, or kept whole when there is none: "ttyUSB0 — adapter  (in use)" gives "ttyUSB0".
  for (std::string_view mark : {in_use_mark, no_access_mark}) {
    if (entry.ends_with(mark)) {
      entry.remove_suffix(mark.size());
      break;
    }
  }
  return std::string(entry.substr(0, entry.find(port_description_separator)));
}

std::string_view probe_failure_mark(int system_error) {
  // Only EACCES reads as no access; any other errno, and -1, marks the port as in use.
  return system_error == EACCES ? no_access_mark : in_use_mark;
}

std::string port_device_path(std::string_view port_name) {
  if (port_name.starts_with('/')) return std::string(port_name);
  return "/dev/" + std::string(port_name);
}

std::string file_group_name(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 1024);
  group entry;
  group* found = nullptr;
  int error;
  // getgrgid_r answers ERANGE while the buffer is too small. The buffer is doubled from its start
  // size until it reaches 1 MiB; if that size still gets ERANGE, the name comes back empty.
  while ((error = ::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found)) ==
             ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0 || found == nullptr) return {};
  return found->gr_name;
}

std::string open_failure_text(std::string_view port_name, int system_error,
                              std::string_view fallback_reason) {
  std::string text = "Cannot Open ComPort.";
  if (system_error > 0) {
    // The lock that keeps out a second opener answers EWOULDBLOCK, which reads as a retry
    // hint; to the user the port is simply busy.
    text += '\n';
    text += std::strerror(system_error == EWOULDBLOCK ? EBUSY : system_error);
  } else if (!fallback_reason.empty()) {
    text += '\n';
    text += fallback_reason;
  }
  if (system_error == EACCES) {
    const std::string path = port_device_path(port_name);
    const std::string group = file_group_name(path);
    text += "\nTo use " + path + " your user must be in the group ";
    text +=
        group.empty() ? "that owns it (usually \"dialout\")" : "\"" + group + "\", which owns it";
    text += "; log in again after being added.";
  }
  return text;
}

}  // namespace hxt
