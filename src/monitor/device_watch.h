#pragma once

#include <QObject>
#include <QTimer>

#include <sys/types.h>
#include <string>

namespace hxt {

inline constexpr int device_check_ms = 1000;

// Notices that the device of an open link went away (a USB adapter unplugged): its node is
// gone or now stands for another device. A hang-up alone cannot tell, since a pseudo-terminal
// whose writer closed also hangs up. Owns one timer, running while it watches.
class DeviceWatch : public QObject {
  Q_OBJECT

 public:
  DeviceWatch();

  // Starts watching the device at path as it is now; false when it cannot be found.
  bool watch(const std::string& path);
  void stop() { timer_.stop(); }

 signals:
  void device_gone(const QString& path);

 private:
  void check();

  QTimer timer_;
  std::string path_;
  dev_t device_ = 0;
};

}  // namespace hxt
