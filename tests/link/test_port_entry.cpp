/*
 * Tests the helpers that turn port-list entries and open failures into text. port_entry_name
 * strips one trailing mark, made of two blanks and a parenthesised phrase, from an entry.
 * probe_failure_mark chooses that mark from an errno, and port_device_path maps a name to a device
 * path. open_failure_text builds the multi-line message shown when a port cannot be opened, and
 * for a permission failure it names the group that owns the device.
 */
#include "link/port_entry.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace hxt {
namespace {

// Only the last two-blank mark is removed, so a doubled mark keeps its first copy, and a lone mark
// leaves an empty name.
TEST(PortEntry, TheNameIsTheEntryWithoutOneMark) {
  struct Case {
    const char* entry;
    const char* name;
  };
  const Case cases[] = {
      {"ttyUSB0", "ttyUSB0"},
      {"ttyUSB0  (in use)", "ttyUSB0"},
      {"/dev/pts/12  (no access)", "/dev/pts/12"},
      {"COM1234", "COM1234"},                // not cut to six characters
      {"ttyS1 (in use)", "ttyS1 (in use)"},  // one blank is no mark
      {"ttyS1  (in use)  (in use)", "ttyS1  (in use)"},
      {"  (in use)", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(port_entry_name(c.entry), c.name) << c.entry;
}

// EACCES is the only code that yields the no-access mark; busy, missing, I/O errors and -1 (no
// errno at all) all read as in use.
TEST(PortEntry, OnlyAMissingPermissionMarksNoAccess) {
  EXPECT_EQ(probe_failure_mark(EACCES), "  (no access)");
  for (int error : {EWOULDBLOCK, EBUSY, ENOENT, EIO, -1}) {
    EXPECT_EQ(probe_failure_mark(error), "  (in use)") << error;
  }
}

// A bare name gets "/dev/" in front, a full path such as /dev/pts/3 is kept as it is, and an empty
// name becomes just "/dev/".
TEST(PortEntry, DevicePathOfAName) {
  EXPECT_EQ(port_device_path("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(port_device_path("/dev/pts/3"), "/dev/pts/3");
  EXPECT_EQ(port_device_path(""), "/dev/");
}

// EWOULDBLOCK is worded like EBUSY; with -1 the fallback becomes the second line, and with an
// empty fallback no second line is added.
TEST(PortEntry, FailureTextGivesTheSystemReasonOnASecondLine) {
  struct Case {
    int error;
    const char* fallback;
    const char* text;
  };
  const Case cases[] = {
      {EWOULDBLOCK, "", "Cannot Open ComPort.\nDevice or resource busy"},
      {EBUSY, "", "Cannot Open ComPort.\nDevice or resource busy"},
      {ENOENT, "", "Cannot Open ComPort.\nNo such file or directory"},
      {-1, "Cannot set property while connected",
       "Cannot Open ComPort.\nCannot set property while connected"},
      {-1, "", "Cannot Open ComPort."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_failure_text("ttyUSB0", c.error, c.fallback), c.text) << c.error;
  }
}

TEST(PortEntry, NoPermissionNamesTheGroupThatOwnsTheDevice) {
  std::string path = (std::filesystem::temp_directory_path() / "hxt-device-XXXXXX").string();
  // mkstemp replaces the XXXXXX in the buffer, so path names the created file afterwards; the file
  // belongs to this process's effective group, which getgrgid turns into the expected name.
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  const group* owner = getgrgid(getegid());
  ASSERT_NE(owner, nullptr);
  const std::string group_name = owner->gr_name;

  EXPECT_EQ(file_group_name(path), group_name);
  EXPECT_EQ(open_failure_text(path, EACCES, ""),
            "Cannot Open ComPort.\nPermission denied\nTo use " + path +
                " your user must be in the group \"" + group_name +
                "\", which owns it; log in again after being added.");
  std::filesystem::remove(path);

  // Once the file is gone no owning group can be read, and the message falls back to the generic
  // hint instead of naming a group.
  EXPECT_EQ(file_group_name(path), "");
  EXPECT_EQ(open_failure_text(path, EACCES, ""),
            "Cannot Open ComPort.\nPermission denied\nTo use " + path +
                " your user must be in the group that owns it (usually \"dialout\"); log in "
                "again after being added.");
}

}  // namespace
}  // namespace hxt
