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
  // What draws the pages, at most ten times a second.
  RefreshPacer& pacer() { return *w_.page_pacer_; }

 private:
  TMainForm& w_;
};

}  // namespace hxt
