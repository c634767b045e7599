#pragma once

namespace hxt {

// The process entry: refuses to run beside another copy, else runs the main window until it
// is closed. Uses the application object that exists, or makes one. Returns the exit code,
// which is 2 for a command line that cannot be used and 0 on every other path.
int run_program(int argc, char** argv);

}  // namespace hxt
