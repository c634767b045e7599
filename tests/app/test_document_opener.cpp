/*
 * Checks open_document, which hands a page's full path to an opener program and returns an integer
 * result. The result is above 32 when the opener started, and a small code for a missing file or
 * folder, an unreadable page, no usable opener, or an opener that cannot start. Each fixture
 * builds a temporary folder holding a page and a recording opener script, which writes the path it
 * was given into a record file so a test can compare it. The last test puts a fake xdg-open first
 * on PATH and checks that its exit status picks both the result and the help_open_message text.
 */
#include "app/document_opener.h"

#include "app/help_messages.h"

#include "support/recording_opener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace hxt {
namespace {

// Creates or truncates the file, writes the content and only then sets the permission bits, so a
// read-only or write-only result does not stop the write. The default leaves the file without any
// execute bit. An ASSERT here only returns from this helper, and the calling test goes on with the
// failure recorded.
void write_file(const QString& path, const QByteArray& content,
                QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(content);
  file.close();
  ASSERT_TRUE(file.setPermissions(permissions));
}

class OpenDocument : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The folder name holds a space, so a path split into words on its way to the opener would not
    // match the record.
    ASSERT_TRUE(QDir(dir.path()).mkdir("help pages"));
    page = dir.filePath("help pages/hx_index.html");
    write_file(page, "<html></html>");
    record = dir.filePath("opened");
    opener = dir.filePath("record-opener");
    ASSERT_TRUE(test::write_recording_opener(opener, record));
  }

  QTemporaryDir dir;
  QString page;
  QString record;
  QString opener;
};

TEST_F(OpenDocument, StartsTheOpenerWithTheFullPathAndAnswersAbove32) {
  // The record is read through wait_for_record, not opened at once, because here nothing says the
  // opener has finished by the time open_document returns.
  int code = open_document(page, opener);
  EXPECT_GT(code, 32);
  EXPECT_EQ(test::wait_for_record(record), page.toUtf8());
}

TEST_F(OpenDocument, RelativePathIsHandedOverInFull) {
  QString previous = QDir::currentPath();
  // The working directory is process-wide, so it is put back right after the call, before any
  // expectation can fail.
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  // A relative path must reach the opener made absolute against the current folder, so the record
  // has to equal the full page path.
  int code = open_document("help pages/hx_index.html", opener);
  QDir::setCurrent(previous);
  EXPECT_GT(code, 32);
  EXPECT_EQ(test::wait_for_record(record), page.toUtf8());
}

TEST_F(OpenDocument, MissingPagesAndFoldersAreReportedBeforeAnyOpenerRuns) {
  struct Case {
    QString path;
    int code;
  };
  // Code 2 is a missing file in a folder that exists. Code 3 is any missing folder on the way,
  // including one or two missing levels and a page file used as a folder.
  for (const Case& c :
       {Case{dir.filePath("help pages/missing.html"), 2},
        Case{dir.filePath("no such folder/hx_index.html"), 3},
        Case{dir.filePath("a/b/hx_index.html"), 3}, Case{page + "/hx_index.html", 3}}) {
    EXPECT_EQ(open_document(c.path, opener), c.code) << c.path.toStdString();
  }
  // Every case must fail before the opener starts, so the record file is never created.
  EXPECT_FALSE(QFile::exists(record));
}

TEST_F(OpenDocument, UnreadablePageIsAccessDenied) {
  // Root reads the write-only page anyway, so code 5 could not come back and the test would fail
  // for the wrong reason.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permission bits say";
  // Dropping ReadOwner while keeping WriteOwner leaves the page present but unreadable, which
  // gives 5 and not 2.
  ASSERT_TRUE(QFile::setPermissions(page, QFile::WriteOwner));
  EXPECT_EQ(open_document(page, opener), 5);
}

TEST_F(OpenDocument, NoOpenerInstalledIs31) {
  // Three cases give 31: a bare name that no PATH entry holds, a full path to nothing, and an
  // existing file without execute permission.
  EXPECT_EQ(open_document(page, "hxt8120-no-such-opener"), 31);
  EXPECT_EQ(open_document(page, dir.filePath("no-such-opener")), 31);
  // Present but not executable is not an opener either.
  EXPECT_EQ(open_document(page, page), 31);
}

TEST_F(OpenDocument, OpenerFromTheEnvironment) {
  // With no opener argument, open_document takes the opener from HXT8120_OPENER. The variable is
  // cleared before the checks, so it does not reach later tests.
  ASSERT_TRUE(qputenv("HXT8120_OPENER", opener.toLocal8Bit()));
  int code = open_document(page);
  qunsetenv("HXT8120_OPENER");
  EXPECT_GT(code, 32);
  EXPECT_EQ(test::wait_for_record(record), page.toUtf8());
}

TEST_F(OpenDocument, OpenerThatCannotBeStartedIs0) {
  QString broken = dir.filePath("broken-opener");
  // The script is executable, so it counts as an opener, but its interpreter does not exist.
  // Starting it fails, which gives 0 rather than the 31 of an absent opener.
  write_file(broken, "#!/nonexistent/interpreter\n",
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(open_document(page, broken), 0);
}

// The desktop's xdg-open, stood in for by a script first on PATH: its exit status decides, so a
// browser that fails to start is reported instead of the menu item doing nothing.
TEST_F(OpenDocument, XdgOpenExitStatusDecidesTheResult) {
  // The bin folder is put first on PATH so this script is found as xdg-open. HXT8120_OPENER is
  // cleared so that open_document falls back to xdg-open.
  QDir bin(dir.filePath("bin"));
  ASSERT_TRUE(bin.mkpath("."));
  const QByteArray path = qgetenv("PATH");
  ASSERT_TRUE(qputenv("PATH", bin.path().toLocal8Bit() + ":" + path));
  qunsetenv("HXT8120_OPENER");
  struct Case {
    int exit_code;
    int result;
    const char* message_part;  // in the Contents message; nullptr: opened, no message
  };
  // Exit status 0 gives open_started with no message. Statuses 4 and 3 both give
  // open_no_association, 2 gives open_file_not_found, and 1 gives open_failed, each with its
  // Contents text.
  for (Case c : {Case{0, open_started, nullptr},
                 Case{4, open_no_association, "A web browser must be present"},
                 Case{3, open_no_association, "A web browser must be present"},
                 Case{2, open_file_not_found, "was not found"},
                 Case{1, open_failed, "A system error occured"}}) {
    // Removing the record left by the previous case lets the exists check prove that this case's
    // script ran.
    QFile::remove(record);
    // The script writes its first argument without a newline, so the record can be compared byte
    // for byte.
    write_file(bin.filePath("xdg-open"),
               "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.toUtf8() + "'\nexit " +
                   QByteArray::number(c.exit_code) + "\n",
               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int code = open_document(page);
    EXPECT_EQ(code, c.result) << "exit " << c.exit_code;
    // The exit status was waited for, so the opener has run by now.
    EXPECT_TRUE(QFile::exists(record)) << "exit " << c.exit_code;
    const std::optional<std::string> message = help_open_message(HelpPage::Contents, code);
    if (c.message_part == nullptr) {
      EXPECT_FALSE(message.has_value()) << "exit " << c.exit_code;
    } else {
      ASSERT_TRUE(message.has_value()) << "exit " << c.exit_code;
      EXPECT_NE(message->find(c.message_part), std::string::npos) << *message;
    }
  }
  qputenv("PATH", path);
}

}  // namespace
}  // namespace hxt
