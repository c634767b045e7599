#pragma once

#include <QString>

namespace hxt {

class TMainForm;

// Drives a running main window the way a user does, for the tools that need a connected
// monitor without anyone at the screen (screenshots, the load benchmark).

// Offers `port` in the port list (through HXT8120_EXTRA_PORTS, as the simulator's users do),
// opens the list, picks the port and presses Enable. False when the port is not listed or the
// link did not start.
bool connect_window(TMainForm& window, const QString& port);

// Runs the event loop until the window shows a packet's values; false at the deadline.
bool wait_for_display(TMainForm& window, int deadline_ms);

}  // namespace hxt
