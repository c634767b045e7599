#pragma once

#include "app/help_messages.h"

#include <QString>

#include <optional>

namespace hxt {

// What the main window shows when a help page could not be opened.
struct LaunchFailure {
  QString caption;
  QString text;
};

// The page's full path in the running program's data folder (see install_paths).
QString help_page_file(HelpPage which);

// Opens the page in the browser (see open_document for `opener`); answers the message to show
// when that failed, nothing when the browser was started.
std::optional<LaunchFailure> launch_help_page(HelpPage which, const QString& opener = {});

}  // namespace hxt
