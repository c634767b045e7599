#pragma once

#include <signal.h>

namespace hxt::relay_sim {

// SIGINT, SIGTERM and SIGHUP ask the simulator to stop. They stay blocked except inside the
// waits that pass wait_signal_mask() to ppoll, so a request can never slip in between checking
// the flag and going to sleep.
void install_stop_signals();

bool stop_requested();

// The mask to wait under: the mask at installation, with the stop signals let in.
const sigset_t* wait_signal_mask();

}  // namespace hxt::relay_sim
