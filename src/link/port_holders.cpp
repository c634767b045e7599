#include "link/port_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>

namespace hxt {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// The number a /proc entry is named by, or 0 when it is not a process.
pid_t process_id(const char* name) {
  pid_t pid = 0;
  const char* end = name + std::char_traits<char>::length(name);
  const auto [rest, error] = std::from_chars(name, end, pid);
  return error == std::errc() && rest == end ? pid : 0;
}

// The index of a pseudo-terminal's slave device (/dev/pts/N), -1 for another device.
int pty_index(dev_t device) {
  const unsigned int major_number = major(device);
  if (major_number < 136 || major_number > 143) return -1;
  return static_cast<int>((major_number - 136) * 256 + minor(device));
}

// Whether the descriptor is the master side of the pseudo-terminal with this index.
bool is_pty_master(const std::string& process_dir, const char* fd, int index) {
  std::ifstream info(process_dir + "/fdinfo/" + fd);
  const std::string wanted = "tty-index:\t" + std::to_string(index);
  for (std::string line; std::getline(info, line);) {
    if (line == wanted) return true;
  }
  return false;
}

// A process that holds the device open to read it. The one holding a pseudo-terminal's master
// side is the line's far end (a simulated relay), which may keep the slave open too.
bool holds_device(const std::string& process_dir, dev_t device) {
  const std::string fd_dir = process_dir + "/fd";
  Dir fds(::opendir(fd_dir.c_str()));
  if (!fds) return false;
  const int index = pty_index(device);
  bool holds = false;
  while (const dirent* entry = ::readdir(fds.get())) {
    if (entry->d_name[0] == '.') continue;
    struct stat st;
    // stat follows the descriptor's link to what it has open.
    if (::stat((fd_dir + '/' + entry->d_name).c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
      continue;
    }
    if (st.st_rdev == device) holds = true;
    if (index >= 0 && major(st.st_rdev) == 5 && is_pty_master(process_dir, entry->d_name, index)) {
      return false;
    }
  }
  return holds;
}

std::string command_name(const std::string& process_dir) {
  std::ifstream comm(process_dir + "/comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? std::string("unknown program") : name;
}

}  // namespace

std::vector<PortHolder> find_port_holders(const std::string& device_path) {
  std::vector<PortHolder> holders;
  struct stat device;
  if (::stat(device_path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return holders;
  Dir proc(::opendir("/proc"));
  if (!proc) return holders;
  const pid_t self = ::getpid();
  const uid_t user = ::getuid();
  while (const dirent* entry = ::readdir(proc.get())) {
    const pid_t pid = process_id(entry->d_name);
    if (pid <= 0 || pid == self) continue;
    const std::string process_dir = std::string("/proc/") + entry->d_name;
    struct stat owner;
    if (::stat(process_dir.c_str(), &owner) != 0 || owner.st_uid != user) continue;
    if (holds_device(process_dir, device.st_rdev))
      holders.push_back({pid, command_name(process_dir)});
  }
  std::sort(holders.begin(), holders.end(),
            [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
  return holders;
}

std::string port_holders_message(std::string_view port_name,
                                 const std::vector<PortHolder>& holders) {
  if (holders.empty()) return {};
  std::string text(port_name);
  text += holders.size() == 1 ? " is open in another program: " : " is open in other programs: ";
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (i > 0) text += ", ";
    text += holders[i].program + " (process " + std::to_string(holders[i].pid) + ")";
  }
  return text += '.';
}

std::string no_data_hint(std::string_view port_name) {
  std::string text = "No data arrives from ";
  text += port_name;
  return text +=
         ". Check the cable, that the relay is powered, and that no other program is reading "
         "the port.";
}

}  // namespace hxt
