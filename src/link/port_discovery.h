#pragma once

#include <QString>

#include <string>
#include <vector>

#include "link/com_port.h"

namespace hxt {

// Why the last probe of a port failed.
struct ProbeFailure {
  int system_error = 0;  // errno, -1 when there is none
  std::string reason;
};

// The port list and the probe that marks the ports another program holds. Probes with the
// link's own port, which keeps the last name tried as its Port.
class PortDiscovery {
 public:
  explicit PortDiscovery(TComPort& port) : port_(port) {}

  // The machine's ports, each probed in turn until an empty entry; a port that fails to open
  // carries the mark of its failure.
  std::vector<std::string> Find_Comports();
  // Opens and closes the named port; true when both succeed.
  bool Test_Comport(const std::string& name);

  const ProbeFailure& last_failure() const { return failure_; }

  // Where the list looks for the machine's ports (tests point it at a tree of their own).
  void set_sysfs_root(const QString& root) { sysfs_root_ = root; }

 private:
  TComPort& port_;
  ProbeFailure failure_;
  QString sysfs_root_ = "/sys/class/tty";
};

}  // namespace hxt
