#pragma once

#include <QString>

namespace hxt {

// Result codes of open_document, the same numbers the launcher messages are keyed by.
inline constexpr int open_out_of_resources = 0;
inline constexpr int open_file_not_found = 2;
inline constexpr int open_path_not_found = 3;
inline constexpr int open_access_denied = 5;
inline constexpr int open_no_association = 31;
inline constexpr int open_started = 42;

// Opens a document in the desktop's default application without waiting for it.
// `opener` names the program to start with the document's path as its one argument; when empty,
// the environment variable HXT8120_OPENER, else "xdg-open". A name without "/" is looked up on
// PATH. Answers open_started (above 32) when the opener was started, else one of the codes above.
int open_document(const QString& path, const QString& opener = {});

}  // namespace hxt
