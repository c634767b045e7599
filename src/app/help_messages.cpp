/*
 * Holds both help pages' paths and failure captions, and chooses a message that explains a failed
 * open. help_open_message sorts a result code into one of five groups, each with its own text in
 * the page's MessageTable. with_program_name then puts the program name in place of every "%s" in
 * that text.
 */
#include "app/help_messages.h"

namespace hxt {
namespace {

constexpr std::string_view program_name = "HXT-8120";

const HelpPageInfo contents_info{"help/hx_index.html", "Help File Open Error"};
const HelpPageInfo assistant_info{"setpoint assistant/hx_index.html",
                                  "Setpoint Assistant Open Error"};

// One launcher's five messages, in the order of the result-code groups below.
struct MessageTable {
  std::string_view no_memory;
  std::string_view not_found;
  std::string_view no_access;
  std::string_view no_browser;
  std::string_view system_error;
};

// The "open manually" texts name the page that is actually installed.
constexpr MessageTable contents_messages{
    "There was not enough memory available to open the web browser.\n"
    "Try closing other programs or restarting your computer.",
    "The help file that is distributed with %s was not found.\n"
    "It may not have been installed or may have been erased.  %s\n"
    "may have to be reinstalled to have access to these files.",
    "The help files have been installed with the wrong permissions.\n"
    "To view the help files their user and group id security permissions\n"
    "must be set to allow you access to them.",
    "An error occured openning a web browser to view the help file.\n"
    "A web browser must be present to view these files.  To view the\n"
    "files manually, open \"help/hx_index.html\" in the %s installation\n"
    "directory.",
    "A system error occured.  The system may be busy.\n"
    "Try openning the help files again, if this error occurs again\n"
    "try closing other programs or restarting your computer.",
};

constexpr MessageTable assistant_messages{
    "There was not enough memory available to open the web browser.\n"
    "Try closing other programs or restarting your computer.",
    "The setpoint assistant that is distributed with %s was not found.\n"
    "It may not have been installed or may have been erased.  %s\n"
    "may have to be reinstalled to have access to these files.",
    "The setpoint assistant may have been installed with the wrong permissions.\n"
    "To view the setpoint assistant its user and group id security permissions\n"
    "must be set to allow you access to them.",
    "An error occured openning a web browser to view the setpoint assistant.\n"
    "A web browser must be present to view these files.  To view the\n"
    "files manually, open \"setpoint assistant/hx_index.html\" in the %s installation\n"
    "directory.",
    "A system error occured.  The system may be busy.\n"
    "Try openning the setpoint assistant again, if this error occurs again\n"
    "try closing other programs or restarting your computer.",
};

// Each pass appends the text up to the next "%s". When there is none, find gives npos, and substr
// clamps its count to take the rest, so the final append and the return happen in the same pass.
// For example, "a %s b %s" gives "a HXT-8120 b HXT-8120".
std::string with_program_name(std::string_view pattern) {
  std::string text;
  for (std::size_t pos = 0;;) {
    std::size_t mark = pattern.find("%s", pos);
    text.append(pattern.substr(pos, mark - pos));
    if (mark == std::string_view::npos) return text;
    text.append(program_name);
    pos = mark + 2;
  }
}

}  // namespace

const HelpPageInfo& help_page_info(HelpPage which) {
  // Any value other than Contents selects the setpoint assistant.
  return which == HelpPage::Contents ? contents_info : assistant_info;
}

std::string help_page_path(HelpPage which, std::string_view data_folder) {
  // No separator is added, so the data folder must end in "/" or be empty; empty gives the
  // relative path alone. For example, "/usr/share/hxt8120/" and "help/hx_index.html" give
  // "/usr/share/hxt8120/help/hx_index.html".
  std::string path(data_folder);
  path.append(help_page_info(which).relative_path);
  return path;
}

std::optional<std::string> help_open_message(HelpPage which, int result_code) {
  // open_started is 42, so a started browser leaves with no message.
  if (result_code > 32) return std::nullopt;
  // The same Contents-or-else choice as help_page_info, so the caption and the text always belong
  // to the same page.
  const MessageTable& table = which == HelpPage::Contents ? contents_messages : assistant_messages;
  switch (result_code) {
    // 0 is open_out_of_resources.
    case 0:
    case 8:
      return with_program_name(table.no_memory);
    // 2 and 3 are open_file_not_found and open_path_not_found; both tell the user to reinstall.
    case 2:
    case 3:
      return with_program_name(table.not_found);
    // 5 is open_access_denied.
    case 5:
    case 26:
      return with_program_name(table.no_access);
    // 31 is open_no_association, returned when no opener program is found.
    case 11:
    case 27:
    case 31:
      return with_program_name(table.no_browser);
    // Every other code up to 32, open_failed (1) included, gets the system-error text.
    default:
      return with_program_name(table.system_error);
  }
}

}  // namespace hxt
