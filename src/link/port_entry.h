#pragma once

#include <string>
#include <string_view>

namespace hxt {

// Marks a port-list entry gets when probing it failed: held by another program, or no
// permission to open it.
inline constexpr std::string_view in_use_mark = "  (in use)";
inline constexpr std::string_view no_access_mark = "  (no access)";

// What stands between a port's name and the description of its device in an entry.
inline constexpr std::string_view port_description_separator = " \u2014 ";

// The port an entry of the port list stands for: its text without a probe's mark and without
// the description of its device. Device names here are often longer than six characters, so
// nothing else is cut.
std::string port_entry_name(std::string_view entry);

// The mark for a probe that failed with this errno.
std::string_view probe_failure_mark(int system_error);

// Where a port name opens: "/dev/" + name, or the name itself when it is absolute.
std::string port_device_path(std::string_view port_name);

// Name of the group that owns the file, empty when it cannot be found out.
std::string file_group_name(const std::string& path);

// "Cannot Open ComPort." followed, each on its own line, by the system's reason and, for
// EACCES, what the user needs to be let in. system_error is the errno of the failure, or -1
// when there is none; fallback_reason then stands in for the reason (none when empty).
std::string open_failure_text(std::string_view port_name, int system_error,
                              std::string_view fallback_reason);

}  // namespace hxt
