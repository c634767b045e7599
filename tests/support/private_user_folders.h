#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace hxt {

inline std::filesystem::path make_temp_dir(const std::string& pattern) {
  std::string path = (std::filesystem::temp_directory_path() / pattern).string();
  return ::mkdtemp(path.data()) != nullptr ? std::filesystem::path(path) : std::filesystem::path();
}

// QSettings fixes the configuration folder at its first use and the single-instance lock lives
// in the runtime folder, so a test program points both at fresh temporary folders before its
// main makes the application object, and removes them at exit.
struct PrivateUserFolders {
  std::filesystem::path config_home;
  std::filesystem::path runtime_dir;

  explicit PrivateUserFolders(const std::string& prefix)
      : config_home(make_temp_dir(prefix + "-config-XXXXXX")),
        runtime_dir(make_temp_dir(prefix + "-runtime-XXXXXX")) {
    ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
  }
  ~PrivateUserFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(config_home, ignored);
    std::filesystem::remove_all(runtime_dir, ignored);
  }
  PrivateUserFolders(const PrivateUserFolders&) = delete;
  PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;
};

}  // namespace hxt
