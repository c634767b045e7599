#pragma once

#include <QString>

namespace hxt {

// Keeps a second copy of the program from running: an exclusive flock on a file named after
// the program, which the kernel drops with the process, also after a crash.
class SingleInstance {
 public:
  // Lock file in $XDG_RUNTIME_DIR, else in the temporary folder with the user id in its name.
  static QString default_lock_path(const QString& program_name);

  explicit SingleInstance(const QString& lock_path);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when another process holds the lock. A lock file that cannot be created at all
  // leaves the program running without the rule.
  bool another_is_running() const { return another_running_; }

 private:
  int fd_ = -1;
  bool another_running_ = false;
};

}  // namespace hxt
