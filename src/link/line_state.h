#pragma once

#include "link/com_types.h"

namespace hxt {

// The modem-status inputs of a serial line.
struct ModemLines {
  bool cts = false;
  bool dsr = false;
  bool ring = false;
  bool rlsd = false;
  bool operator==(const ModemLines&) const = default;
};

// The driver's running counts of line conditions since the device was opened.
struct LineCounters {
  int frame = 0;
  int parity = 0;
  int overrun = 0;
  int buf_overrun = 0;
  int brk = 0;
  int rng = 0;
};

// The line events among `wanted` that happened between two samples of the same line.
TComEvents line_events(const ModemLines& before, const ModemLines& now,
                       const LineCounters& counted_before, const LineCounters& counted_now,
                       TComEvents wanted);

// The line errors counted between two samples; parity errors count only when checked.
TComErrors line_errors(const LineCounters& before, const LineCounters& now, bool parity_check);

}  // namespace hxt
