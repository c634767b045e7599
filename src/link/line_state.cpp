/*
 * Compares two samples of a serial line, its modem inputs and the driver's running counters, and
 * reports the line events and error flags that arose between them. Both functions keep no state,
 * and any change of a field in either direction counts.
 */
#include "link/line_state.h"

namespace hxt {

TComEvents line_events(const ModemLines& before, const ModemLines& now,
                       const LineCounters& counted_before, const LineCounters& counted_now,
                       TComEvents wanted) {
  TComEvents seen;
  if (before.cts != now.cts) seen.include(evCTS);
  if (before.dsr != now.dsr) seen.include(evDSR);
  if (before.rlsd != now.rlsd) seen.include(evRLSD);
  // Ring counts when the input rises or when the driver's ring counter moved, so a ring that came
  // and went between two samples is still seen.
  if ((now.ring && !before.ring) || counted_now.rng != counted_before.rng) seen.include(evRing);
  if (counted_now.brk != counted_before.brk) seen.include(evBreak);
  if (counted_now.frame != counted_before.frame || counted_now.parity != counted_before.parity ||
      counted_now.overrun != counted_before.overrun) {
    seen.include(evError);
  }
  return TComEvents::from_bits(seen.bits() & wanted.bits());
}

TComErrors line_errors(const LineCounters& before, const LineCounters& now, bool parity_check) {
  TComErrors errors;
  if (now.frame != before.frame) errors.include(ceFrame);
  if (parity_check && now.parity != before.parity) errors.include(ceRxParity);
  if (now.overrun != before.overrun) errors.include(ceOverrun);
  if (now.buf_overrun != before.buf_overrun) errors.include(ceRxOver);
  if (now.brk != before.brk) errors.include(ceBreak);
  return errors;
}

}  // namespace hxt
