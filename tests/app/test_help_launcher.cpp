/*
 * Checks the launcher that finds a help page beside the running executable and opens it. When no
 * browser can be started it returns a LaunchFailure holding a caption and a text. The first test
 * relies on the build copying both pages beside the test program, as an installation does. The
 * second passes an opener name that no PATH entry holds, so it gets the failure text for each
 * page.
 */
#include "app/help_launcher.h"

#include "support/recording_opener.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hxt {
namespace {

// The build puts the pages beside its executables, as an installation does; the launcher must
// find them there and hand the full path to the browser.
TEST(LaunchHelpPage, OpensTheInstalledPageBesideTheExecutable) {
  struct Case {
    HelpPage which;
    QString relative;
  };
  for (const Case& c : {Case{HelpPage::Contents, "help/hx_index.html"},
                        Case{HelpPage::SetpointAssistant, "setpoint assistant/hx_index.html"}}) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString record = dir.filePath("opened");
    QString opener = dir.filePath("record-opener");
    ASSERT_TRUE(test::write_recording_opener(opener, record));

    // The expected path is absolute: the executable's folder, then a slash, then the page's
    // relative path. It must already exist before the launcher is asked for it.
    QString expected = QCoreApplication::applicationDirPath() + "/" + c.relative;
    ASSERT_TRUE(QFile::exists(expected)) << expected.toStdString();
    EXPECT_EQ(help_page_file(c.which), expected);
    std::optional<LaunchFailure> failure = launch_help_page(c.which, opener);
    // gtest evaluates the streamed message only when the expectation fails, that is when failure
    // holds a value, so dereferencing it is reached only then.
    EXPECT_FALSE(failure.has_value()) << failure->text.toStdString();
    EXPECT_EQ(test::wait_for_record(record), expected.toUtf8());
  }
}

TEST(LaunchHelpPage, NoBrowserGivesTheLaunchersCaptionAndManualOpenText) {
  // An opener that cannot be found yields the no-browser result, so the launcher's text names the
  // page's relative path for opening by hand.
  std::optional<LaunchFailure> contents =
      launch_help_page(HelpPage::Contents, "hxt8120-no-such-opener");
  ASSERT_TRUE(contents.has_value());
  EXPECT_EQ(contents->caption, "Help File Open Error");
  EXPECT_EQ(contents->text,
            "An error occured openning a web browser to view the help file.\n"
            "A web browser must be present to view these files.  To view the\n"
            "files manually, open \"help/hx_index.html\" in the HXT-8120 installation\n"
            "directory.");

  std::optional<LaunchFailure> assistant =
      launch_help_page(HelpPage::SetpointAssistant, "hxt8120-no-such-opener");
  ASSERT_TRUE(assistant.has_value());
  EXPECT_EQ(assistant->caption, "Setpoint Assistant Open Error");
  // Only the first line is compared for the assistant. It names the setpoint assistant where the
  // Contents text names the help file.
  EXPECT_TRUE(assistant->text.startsWith(
      "An error occured openning a web browser to view the setpoint assistant.\n"));
}

}  // namespace
}  // namespace hxt
