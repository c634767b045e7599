#include "app/document_opener.h"

#include "support/recording_opener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace hxt {
namespace {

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
  int code = open_document(page, opener);
  EXPECT_GT(code, 32);
  EXPECT_EQ(test::wait_for_record(record), page.toUtf8());
}

TEST_F(OpenDocument, RelativePathIsHandedOverInFull) {
  QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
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
  for (const Case& c :
       {Case{dir.filePath("help pages/missing.html"), 2},
        Case{dir.filePath("no such folder/hx_index.html"), 3},
        Case{dir.filePath("a/b/hx_index.html"), 3}, Case{page + "/hx_index.html", 3}}) {
    EXPECT_EQ(open_document(c.path, opener), c.code) << c.path.toStdString();
  }
  EXPECT_FALSE(QFile::exists(record));
}

TEST_F(OpenDocument, UnreadablePageIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permission bits say";
  ASSERT_TRUE(QFile::setPermissions(page, QFile::WriteOwner));
  EXPECT_EQ(open_document(page, opener), 5);
}

TEST_F(OpenDocument, NoOpenerInstalledIs31) {
  EXPECT_EQ(open_document(page, "hxt8120-no-such-opener"), 31);
  EXPECT_EQ(open_document(page, dir.filePath("no-such-opener")), 31);
  // Present but not executable is not an opener either.
  EXPECT_EQ(open_document(page, page), 31);
}

TEST_F(OpenDocument, OpenerFromTheEnvironment) {
  ASSERT_TRUE(qputenv("HXT8120_OPENER", opener.toLocal8Bit()));
  int code = open_document(page);
  qunsetenv("HXT8120_OPENER");
  EXPECT_GT(code, 32);
  EXPECT_EQ(test::wait_for_record(record), page.toUtf8());
}

TEST_F(OpenDocument, OpenerThatCannotBeStartedIs0) {
  QString broken = dir.filePath("broken-opener");
  write_file(broken, "#!/nonexistent/interpreter\n",
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(open_document(page, broken), 0);
}

}  // namespace
}  // namespace hxt
