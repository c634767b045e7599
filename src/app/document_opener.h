#pragma once

#include <QString>

namespace hxt {

// Result codes of open_document, the same numbers the launcher messages are keyed by.
inline constexpr int open_out_of_resources = 0;
inline constexpr int open_failed = 1;
inline constexpr int open_file_not_found = 2;
inline constexpr int open_path_not_found = 3;
inline constexpr int open_access_denied = 5;
inline constexpr int open_no_association = 31;
inline constexpr int open_started = 42;

// How long open_document waits for the opener's exit status. xdg-open ends as soon as the browser
// is started; an opener still running after this waits for the browser it started, which
// counts as opened.
inline constexpr int opener_wait_ms = 5000;

// Opens a document in the desktop's default application without waiting for that application.
// `opener` names the program to start with the document's path as its one argument; when empty,
// the environment variable HXT8120_OPENER, else "xdg-open". A name without "/" is looked up on
// PATH. Waits for the opener's exit status (events keep being handled meanwhile, user input
// excepted) and answers open_started (above 32) when it succeeded or is still running, else one
// of the codes above, the opener's failures mapped by xdg-open's exit codes.
int open_document(const QString& path, const QString& opener = {});

// The result code for an opener's exit code: 0 success, 1 bad arguments, 2 file missing, 3 a
// tool it needs is missing, 4 the application (the browser) failed.
int opener_exit_result(int exit_code);

}  // namespace hxt
