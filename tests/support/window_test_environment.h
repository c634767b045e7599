#pragma once

#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "support/private_user_folders.h"

namespace hxt {

// For tests of the whole window: private user folders, and a pseudo-terminal that gives every
// window one port that can be opened (listed through HXT8120_EXTRA_PORTS).
struct WindowTestEnvironment : PrivateUserFolders {
  int pty_master = -1;
  int pty_slave = -1;
  std::string pty_path;

  explicit WindowTestEnvironment(const std::string& prefix) : PrivateUserFolders(prefix) {
    char name[256] = {};
    if (::openpty(&pty_master, &pty_slave, name, nullptr, nullptr) == 0) pty_path = name;
    ::setenv("HXT8120_EXTRA_PORTS", pty_path.c_str(), 1);
  }
  ~WindowTestEnvironment() {
    ::close(pty_slave);
    ::close(pty_master);
  }
};

}  // namespace hxt
