/*
 * Checks help_open_message, which turns an open result code into the text shown for the Contents
 * or Setpoint Assistant page, or into no message once the browser has started. It also checks each
 * page's path and caption. expected_for restates the grouping of codes, so one sweep from 0 to 40
 * compares both pages at every code. The texts are copied word for word, spelling included,
 * because the comparison is exact.
 */
#include "app/help_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hxt {
namespace {

// The memory text names no page, so both pages share it for codes 0 and 8.
const std::string no_memory =
    "There was not enough memory available to open the web browser.\n"
    "Try closing other programs or restarting your computer.";

const std::string contents_not_found =
    "The help file that is distributed with HXT-8120 was not found.\n"
    "It may not have been installed or may have been erased.  HXT-8120\n"
    "may have to be reinstalled to have access to these files.";
const std::string contents_no_access =
    "The help files have been installed with the wrong permissions.\n"
    "To view the help files their user and group id security permissions\n"
    "must be set to allow you access to them.";
const std::string contents_no_browser =
    "An error occured openning a web browser to view the help file.\n"
    "A web browser must be present to view these files.  To view the\n"
    "files manually, open \"help/hx_index.html\" in the HXT-8120 installation\n"
    "directory.";
const std::string contents_system_error =
    "A system error occured.  The system may be busy.\n"
    "Try openning the help files again, if this error occurs again\n"
    "try closing other programs or restarting your computer.";

// The assistant texts differ from the Contents ones only where they name the page or its folder.
// The no-access text also differs in its wording.
const std::string assistant_not_found =
    "The setpoint assistant that is distributed with HXT-8120 was not found.\n"
    "It may not have been installed or may have been erased.  HXT-8120\n"
    "may have to be reinstalled to have access to these files.";
const std::string assistant_no_access =
    "The setpoint assistant may have been installed with the wrong permissions.\n"
    "To view the setpoint assistant its user and group id security permissions\n"
    "must be set to allow you access to them.";
const std::string assistant_no_browser =
    "An error occured openning a web browser to view the setpoint assistant.\n"
    "A web browser must be present to view these files.  To view the\n"
    "files manually, open \"setpoint assistant/hx_index.html\" in the HXT-8120 installation\n"
    "directory.";
const std::string assistant_system_error =
    "A system error occured.  The system may be busy.\n"
    "Try openning the setpoint assistant again, if this error occurs again\n"
    "try closing other programs or restarting your computer.";

// Each member is nullopt when no message is due, which is what help_open_message returns for a
// started browser.
struct Expected {
  std::optional<std::string> contents;
  std::optional<std::string> assistant;
};

// The listed groups of result codes; every other code up to 32 (1, 4, 32, ...) is a system error,
// and a code above 32 means the browser was started.
Expected expected_for(int code) {
  // Above 32 both members stay nullopt. For example, 33 gives no message, while 32 falls to the
  // default case and gets the system-error text.
  if (code > 32) return {};
  // Codes listed together share one pair of texts. For example, 11, 27 and 31 all give the
  // no-browser text naming the page to open by hand.
  switch (code) {
    case 0:
    case 8:
      return {no_memory, no_memory};
    case 2:
    case 3:
      return {contents_not_found, assistant_not_found};
    case 5:
    case 26:
      return {contents_no_access, assistant_no_access};
    case 11:
    case 27:
    case 31:
      return {contents_no_browser, assistant_no_browser};
    default:
      return {contents_system_error, assistant_system_error};
  }
}

TEST(HelpOpenMessage, EveryResultCodeGetsItsLaunchersText) {
  // The sweep runs past 32, so both the last error code and the first started codes are covered
  // for both pages.
  for (int code = 0; code <= 40; ++code) {
    Expected expected = expected_for(code);
    EXPECT_EQ(help_open_message(HelpPage::Contents, code), expected.contents) << "code " << code;
    EXPECT_EQ(help_open_message(HelpPage::SetpointAssistant, code), expected.assistant)
        << "code " << code;
  }
  // These checks use the constants directly, not expected_for, so they catch a wrong grouping
  // shared by the test's table and the code under test, at least for codes 1, 32 and 42.
  EXPECT_EQ(help_open_message(HelpPage::Contents, 1), contents_system_error);
  EXPECT_EQ(help_open_message(HelpPage::SetpointAssistant, 32), assistant_system_error);
  EXPECT_EQ(help_open_message(HelpPage::Contents, 42), std::nullopt);
}

TEST(HelpPage, PathsAndCaptions) {
  struct Case {
    HelpPage which;
    std::string folder;
    std::string path;
    std::string caption;
  };
  for (const Case& c : {
           // The folder is put in front of the page's relative path as given, trailing slash
           // included. An empty folder leaves the relative path alone, as the third case shows.
           Case{HelpPage::Contents, "/opt/HXT-8120/", "/opt/HXT-8120/help/hx_index.html",
                "Help File Open Error"},
           Case{HelpPage::SetpointAssistant, "/opt/HXT-8120/",
                "/opt/HXT-8120/setpoint assistant/hx_index.html", "Setpoint Assistant Open Error"},
           Case{HelpPage::Contents, "", "help/hx_index.html", "Help File Open Error"},
       }) {
    EXPECT_EQ(help_page_path(c.which, c.folder), c.path);
    EXPECT_EQ(help_page_info(c.which).caption, c.caption);
  }
}

}  // namespace
}  // namespace hxt
