#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hxt {

// The two pages the Help menu opens from the program's data folder.
enum class HelpPage { Contents, SetpointAssistant };

// Where a page lives and how a failure to open it is captioned.
struct HelpPageInfo {
  std::string_view relative_path;  // below the data folder, "/"-separated
  std::string_view caption;        // caption of the failure message box
};

const HelpPageInfo& help_page_info(HelpPage which);

// The page's full path: the data folder (with its trailing "/", or empty) and the page.
std::string help_page_path(HelpPage which, std::string_view data_folder);

// The message explaining a failed open, chosen by the document-open result code; none when the
// code means the page was opened (above 32).
std::optional<std::string> help_open_message(HelpPage which, int result_code);

}  // namespace hxt
