#include "app/install_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/help_messages.h"

namespace hxt {
namespace {

bool make_file(const QString& path) {
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QFile file(path);
  return file.open(QIODevice::WriteOnly);
}

// An installed tree under a prefix: the pages must be found from the executable's folder
// alone, wherever the prefix is, also after the tree was moved.
TEST(InstallPaths, InstalledTreeIsFoundFromBin) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString prefix = root.filePath("opt/hxt 8120");
  ASSERT_TRUE(make_file(prefix + "/bin/hxt8120"));
  ASSERT_TRUE(make_file(prefix + "/share/hxt8120/help/hx_index.html"));
  ASSERT_TRUE(make_file(prefix + "/share/hxt8120/setpoint assistant/hx_index.html"));

  const QString moved = root.filePath("elsewhere");
  ASSERT_TRUE(QDir().rename(prefix, moved));
  for (const QString& bin : {moved + "/bin", moved + "/bin/"}) {
    const InstallPaths paths = install_paths_for(bin);
    EXPECT_EQ(paths.data_dir, moved + "/share/hxt8120/");
    EXPECT_EQ(paths.locale_dir, moved + "/share/locale");
    for (HelpPage page : {HelpPage::Contents, HelpPage::SetpointAssistant}) {
      const QString file =
          QString::fromStdString(help_page_path(page, paths.data_dir.toStdString()));
      EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    }
  }
}

TEST(InstallPaths, WithoutShareTheDataStandsBesideTheExecutable) {
  QTemporaryDir build;
  ASSERT_TRUE(build.isValid());
  const QString bin = build.filePath("bin");
  ASSERT_TRUE(make_file(bin + "/help/hx_index.html"));
  const InstallPaths paths = install_paths_for(bin);
  EXPECT_EQ(paths.data_dir, bin + "/");
  EXPECT_EQ(paths.locale_dir, bin + "/locale");
}

TEST(InstallPaths, UnknownExecutableFolderGivesEmptyPaths) {
  const InstallPaths paths = install_paths_for(QString());
  EXPECT_TRUE(paths.data_dir.isEmpty());
  EXPECT_TRUE(paths.locale_dir.isEmpty());
}

// This test program runs in the build tree, where the pages are copied beside it.
TEST(InstallPaths, RunningProgramInTheBuildTree) {
  const QString bin = QCoreApplication::applicationDirPath();
  EXPECT_EQ(install_paths().data_dir, bin + "/");
  EXPECT_TRUE(QFile::exists(install_paths().data_dir + "help/hx_index.html"));
}

// The tree the install rules lay out, where the program must find its pages and catalogues
// from bin/ alone: the one under HXT_INSTALLED_PREFIX (scripts/package points it at the
// unpacked Debian package), else this build installed into a fresh prefix.
TEST(InstallPaths, InstalledTreeOfThisBuild) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  QString prefix = qEnvironmentVariable("HXT_INSTALLED_PREFIX");
  if (prefix.isEmpty()) {
    prefix = scratch.filePath("prefix");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("cmake"), {"--install", HXT_BUILD_DIR, "--prefix", prefix});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
  }
  for (const char* program : {"hxt8120", "hxt8120-relay-sim"})
    EXPECT_TRUE(QFileInfo(prefix + "/bin/" + program).isExecutable()) << program;
  const InstallPaths paths = install_paths_for(prefix + "/bin");
  EXPECT_EQ(paths.data_dir, QDir::cleanPath(prefix) + "/share/hxt8120/");
  EXPECT_EQ(paths.locale_dir, QDir::cleanPath(prefix) + "/share/locale");
  for (HelpPage page : {HelpPage::Contents, HelpPage::SetpointAssistant}) {
    const QString file = QString::fromStdString(help_page_path(page, paths.data_dir.toStdString()));
    EXPECT_TRUE(QFileInfo(file).isReadable()) << file.toStdString();
  }
}

}  // namespace
}  // namespace hxt
