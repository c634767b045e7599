/*
 * Tests parse_command_line on lines that should yield a CommandLine and on lines that should yield
 * a CommandLineError, plus the version and help texts. The fixture provides a real pseudo-terminal
 * device for --port and a temporary folder holding a logs subfolder and a plain file for
 * --log-dir. Each case list is walked in one test, and every failure message names the argument
 * line that broke.
 */
#include "app/command_line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_print.h"

namespace hxt {
namespace {

// A real device to preselect: the follower side of a fresh pseudo-terminal.
class Pty {
 public:
  // posix_openpt, grantpt and unlockpt must succeed in that order before ptsname names the
  // follower device; if any fails path_ stays empty, which SetUp asserts against.
  Pty() : fd_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (fd_ >= 0 && ::grantpt(fd_) == 0 && ::unlockpt(fd_) == 0) path_ = ::ptsname(fd_);
  }
  ~Pty() {
    // Closing the leader descriptor ends the pseudo-terminal, so the device exists only while the
    // fixture lives.
    if (fd_ >= 0) ::close(fd_);
  }
  QString path() const { return path_; }

 private:
  int fd_;
  QString path_;
};

// Prepends a program name so each case lists only the options after it.
std::variant<CommandLine, CommandLineError> parse(QStringList args) {
  args.prepend(QStringLiteral("hxt8120"));
  return parse_command_line(args);
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.path().isEmpty());
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("logs")));
    // Opening for writing creates the file, and it is closed when file leaves scope, leaving an
    // empty regular file.
    QFile file(dir.filePath("plain-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  Pty pty;
  QTemporaryDir dir;
};

TEST_F(CommandLineTest, UsableLinesGiveTheirValues) {
  const QString logs = dir.filePath("logs");
  struct Case {
    QStringList args;
    CommandLine expected;
  };
  // Each expected CommandLine is given in the order show_help, show_version, port, connect,
  // log_dir, as the -h and --version cases show.
  const Case cases[] = {
      {{}, {}},
      {{"--port", pty.path()}, {false, false, pty.path(), false, {}}},
      {{"--port=" + pty.path(), "--connect"}, {false, false, pty.path(), true, {}}},
      // A name without a folder is a device in /dev.
      {{"--port", "null"}, {false, false, "/dev/null", false, {}}},
      // --connect alone connects to the saved port.
      {{"--connect"}, {false, false, {}, true, {}}},
      {{"--log-dir", logs}, {false, false, {}, false, logs}},
      {{"--log-dir", logs + "/../logs/"}, {false, false, {}, false, logs}},
      {{"--connect", "--log-dir=" + logs, "--port", pty.path()},
       {false, false, pty.path(), true, logs}},
      {{"-h"}, {true, false, {}, false, {}}},
      {{"--version"}, {false, true, {}, false, {}}},
      {{"-v"}, {false, true, {}, false, {}}},
      // Help and version are given even beside a mistake.
      {{"--bogus", "--help"}, {true, false, {}, false, {}}},
      {{"--port", "/dev/hxt8120-none", "-v"}, {false, true, {}, false, {}}},
  };
  for (const Case& c : cases) {
    const auto result = parse(c.args);
    const auto* line = std::get_if<CommandLine>(&result);
    // ASSERT stops at the first line that fails to parse and prints its error message, because the
    // field checks below would dereference a null line.
    ASSERT_NE(line, nullptr) << c.args.join(' ').toStdString() << ": "
                             << std::get<CommandLineError>(result).message.toStdString();
    const CommandLine& e = c.expected;
    EXPECT_EQ(line->show_help, e.show_help) << c.args.join(' ').toStdString();
    EXPECT_EQ(line->show_version, e.show_version) << c.args.join(' ').toStdString();
    EXPECT_EQ(line->port, e.port) << c.args.join(' ').toStdString();
    EXPECT_EQ(line->connect, e.connect) << c.args.join(' ').toStdString();
    EXPECT_EQ(line->log_dir, e.log_dir) << c.args.join(' ').toStdString();
  }
}

TEST_F(CommandLineTest, UnusableLinesGiveOneLineAndStatusTwo) {
  const QString file = dir.filePath("plain-file");
  struct Case {
    QStringList args;
    QString message;
  };
  const Case cases[] = {
      {{"--bogus"}, "hxt8120: unknown option 'bogus' (see hxt8120 --help)"},
      {{"-x"}, "hxt8120: unknown option 'x' (see hxt8120 --help)"},
      {{"/dev/ttyUSB0"}, "hxt8120: unexpected argument '/dev/ttyUSB0' (see hxt8120 --help)"},
      {{"--port"}, "hxt8120: missing value after '--port' (see hxt8120 --help)"},
      {{"--port="}, "hxt8120: --port needs a device (see hxt8120 --help)"},
      {{"--port", "/dev/hxt8120-none"},
       "hxt8120: --port /dev/hxt8120-none: no such device (see hxt8120 --help)"},
      {{"--port", "hxt8120-none"},
       "hxt8120: --port /dev/hxt8120-none: no such device (see hxt8120 --help)"},
      {{"--connect=yes"}, "hxt8120: unexpected value after '--connect' (see hxt8120 --help)"},
      {{"--log-dir", dir.filePath("missing")},
       "hxt8120: --log-dir " + dir.filePath("missing") + ": not a folder (see hxt8120 --help)"},
      {{"--log-dir", file}, "hxt8120: --log-dir " + file + ": not a folder (see hxt8120 --help)"},
      {{"--log-dir="}, "hxt8120: --log-dir : not a folder (see hxt8120 --help)"},
      // A folder on a read-only file system, refused whoever runs the test.
      {{"--log-dir", "/proc"},
       "hxt8120: --log-dir /proc: not a folder you may write in (see hxt8120 --help)"},
  };
  for (const Case& c : cases) {
    const auto result = parse(c.args);
    const auto* error = std::get_if<CommandLineError>(&result);
    ASSERT_NE(error, nullptr) << c.args.join(' ').toStdString();
    EXPECT_EQ(error->message, c.message);
    // Each message must fit on one line and carry exit status 2, whatever the mistake.
    EXPECT_FALSE(error->message.contains('\n'));
    EXPECT_EQ(error->exit_code, 2);
  }
}

TEST(CommandLineTexts, VersionAndHelpNameTheProgram) {
  // HXT_VERSION is joined to the surrounding literals by adjacent-literal concatenation, so the
  // version text is the program name, a space, the version and a newline.
  EXPECT_EQ(command_line_version(), "hxt8120 " HXT_VERSION "\n");
  const QString help = command_line_help();
  for (const char* option :
       {"--port DEVICE", "--connect", "--log-dir DIR", "-h, --help", "-v, --version"})
    EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

}  // namespace
}  // namespace hxt
