#pragma once

#include "app/main_form.h"
#include "monitor/link_monitor.h"
#include "support/monitor_peer.h"

namespace hxt {

// The window's own link and unit, for tests of the whole window.
class MainFormPeer {
 public:
  explicit MainFormPeer(TMainForm& window) : w_(window) {}

  LinkMonitor& link() { return *w_.link_; }
  void set_unit_variant(int32_t variant) { w_.record_.unit_variant = variant; }

 private:
  TMainForm& w_;
};

}  // namespace hxt
