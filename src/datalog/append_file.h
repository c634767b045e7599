#pragma once

#include <string>
#include <string_view>

namespace hxt {

// The text files the program appends to (datalog, events file) share one way of opening them
// and one rule: a block of text goes in whole or not at all, so a retry never appends to half a
// line.

enum class LinkPolicy {
  Follow,  // a symbolic link is followed to its target
  Refuse,  // a symbolic link, or anything but a regular file, is refused
};

// Opens name for reading and writing, creating it when missing (created tells which happened);
// -1 on failure with errno set.
int open_append_file(const std::string& name, bool& created, LinkPolicy links);

// An exclusive lock that fails at once when another program holds the file.
bool lock_exclusive(int fd);

// Appends data at the end of fd. On a failed or short write the file is cut back to the length
// it had, and false is returned.
bool append_whole(int fd, std::string_view data);

}  // namespace hxt
