/*
 * Polls a path once per device_check_ms and emits device_gone, then stops its timer, when the path
 * no longer resolves or now resolves to another device.
 */
#include "monitor/device_watch.h"

#include <sys/stat.h>

namespace hxt {

namespace {

bool device_of(const std::string& path, dev_t& device) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // A character device is identified by its device number, anything else by its inode number, both
  // kept in a dev_t.
  device = S_ISCHR(st.st_mode) ? st.st_rdev : st.st_ino;
  return true;
}

}  // namespace

DeviceWatch::DeviceWatch() {
  timer_.setInterval(device_check_ms);
  connect(&timer_, &QTimer::timeout, this, &DeviceWatch::check);
}

bool DeviceWatch::watch(const std::string& path) {
  path_ = path;
  if (!device_of(path_, device_)) return false;
  timer_.start();
  return true;
}

void DeviceWatch::check() {
  dev_t now = 0;
  if (device_of(path_, now) && now == device_) return;
  timer_.stop();
  emit device_gone(QString::fromStdString(path_));
}

}  // namespace hxt
