#include "app/program_entry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/main_form.h"
#include "app/single_instance.h"
#include "controls/message_box.h"
#include "support/modal_driver.h"
#include "support/private_user_folders.h"

namespace hxt {
namespace {

namespace fs = std::filesystem;

// The lock and the settings file of every copy started here live in these folders.
struct TestEnvironment : PrivateUserFolders {
  TestEnvironment() : PrivateUserFolders("hxt-entry") {}
};

const TestEnvironment& environment() {
  static const TestEnvironment env;
  return env;
}
[[maybe_unused]] const TestEnvironment& environment_before_main = environment();

fs::path conf_file() {
  return environment().config_home / "Norvane" / "HXT8120.conf";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TMainForm* main_window() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* form = qobject_cast<TMainForm*>(w)) return form;
  }
  return nullptr;
}

int run_entry() {
  char name[] = "hxt8120";
  char* argv[] = {name, nullptr};
  return run_program(1, argv);
}

// What the refused copy showed, and whether it had a main window meanwhile.
struct Refusal {
  QString caption;
  QString text;
  bool window_while_shown = true;
};

Refusal run_refused_entry(int& exit_code) {
  Refusal seen;
  test::on_modal(test::titled(QStringLiteral("Loading Error")), [&seen](QWidget* modal) {
    seen.caption = modal->windowTitle();
    seen.text = qobject_cast<TMessageBoxF*>(modal)->text_L->text();
    seen.window_while_shown = main_window() != nullptr;
    test::click(modal, QStringLiteral("ok_B"));
  });
  exit_code = run_entry();
  return seen;
}

// Runs the entry as the only copy and closes its window once it is up; the window's caption
// tells that it got there.
QString run_first_entry(int& exit_code) {
  QString caption;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&caption, &poll] {
    if (TMainForm* form = main_window(); form != nullptr && form->isVisible()) {
      caption = form->windowTitle();
      poll.stop();
      form->close();
    }
  });
  poll.start(10);
  exit_code = run_entry();
  return caption;
}

class ProgramEntryTest : public testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    fs::remove_all(conf_file().parent_path(), ignored);
  }
};

TEST_F(ProgramEntryTest, SecondCopyIsRefusedWithoutAWindowAndWithoutTouchingTheSettings) {
  const SingleInstance first(SingleInstance::default_lock_path(QStringLiteral("HXT-8120")));
  ASSERT_FALSE(first.another_is_running());

  int exit_code = -1;
  const Refusal seen = run_refused_entry(exit_code);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(seen.caption, "Loading Error");
  EXPECT_EQ(seen.text,
            "There is already an instance of HXT-8120 running.\n"
            "You cannot run more than one instance of HXT-8120.");
  EXPECT_FALSE(seen.window_while_shown);
  EXPECT_EQ(main_window(), nullptr);
  EXPECT_FALSE(fs::exists(conf_file()));
}

TEST_F(ProgramEntryTest, OnlyCopyRunsItsWindowUntilClosedAndSavesTheSettings) {
  int exit_code = -1;
  const QString caption = run_first_entry(exit_code);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(caption, "HXT-8120: Main Page");
  EXPECT_EQ(main_window(), nullptr) << "the window lives only while the entry runs";
  EXPECT_TRUE(fs::exists(conf_file()));
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// The real program as the first copy: the entry refuses beside it, leaves its settings alone,
// and runs normally once the first copy has crashed.
TEST_F(ProgramEntryTest, RunningProgramKeepsOutTheNextUntilItEndsEvenByACrash) {
  QProcess first;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  first.setProcessEnvironment(env);
  first.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hxt8120"), {});
  ASSERT_TRUE(first.waitForStarted());

  // The settings file appears once the first copy holds the lock and builds its window.
  QDeadlineTimer deadline(60000);
  while (!fs::exists(conf_file()) && !deadline.hasExpired() && first.state() == QProcess::Running) {
    QTest::qWait(20);
  }
  ASSERT_TRUE(fs::exists(conf_file())) << first.readAllStandardError().toStdString();
  QTest::qWait(50);
  const std::string settings_before = read_file(conf_file());
  const auto time_before = fs::last_write_time(conf_file());

  int exit_code = -1;
  const Refusal seen = run_refused_entry(exit_code);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(seen.caption, "Loading Error");
  EXPECT_FALSE(seen.window_while_shown);
  EXPECT_EQ(read_file(conf_file()), settings_before);
  EXPECT_EQ(fs::last_write_time(conf_file()), time_before);
  EXPECT_EQ(first.state(), QProcess::Running);

  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  ASSERT_TRUE(first.waitForFinished());

  const QString caption = run_first_entry(exit_code);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(caption, "HXT-8120: Main Page");
}

}  // namespace
}  // namespace hxt
