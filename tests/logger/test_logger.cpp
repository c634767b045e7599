// hxt8120-logger as a service runs it: the real program against the relay simulator on real
// pseudo-terminals (socat's pair stands for an adapter that can be unplugged), real datalog
// files, real signals.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <set>
#include <string>

#include "publish/mosquitto_broker.h"
#include "publish/test_subscriber.h"

namespace {

// Runs the predicate before it checks the deadline, so a condition met at the last moment still
// counts. Between checks it handles Qt events for up to 20 ms, so QProcess output and state
// changes keep arriving, and then it sleeps 20 ms.
bool wait_until(const std::function<bool()>& done, int deadline_ms = 30000) {
  QDeadlineTimer deadline(deadline_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
  return true;
}

QByteArray read_all(const QString& path) {
  QFile file(path);
  // A missing or unreadable file yields an empty array, so datalog_text skips it and does not
  // fail.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The datalog files of a base name, read whole, in name order.
QByteArray datalog_text(const QString& folder) {
  QByteArray text;
  // Only regular files matching log_*.txt are read, and they are joined in the order QDir::Name
  // gives.
  for (const QString& name : QDir(folder).entryList({"log_*.txt"}, QDir::Files, QDir::Name)) {
    text += read_all(folder + "/" + name);
  }
  return text;
}

QList<QByteArray> crlf_lines(const QByteArray& text) {
  // Text ending in a newline leaves one empty last element, which is dropped. "a\r\nb\r\n" gives
  // "a" and "b", and empty text gives an empty list.
  QList<QByteArray> lines = text.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // Only one trailing '\r' is removed, and a line without one stays whole.
  for (QByteArray& line : lines) line.chop(line.endsWith('\r') ? 1 : 0);
  return lines;
}

int count_of(const QList<QByteArray>& lines, const QByteArray& prefix) {
  int n = 0;
  // An empty prefix matches every line, which lets lines_logged count all of them.
  for (const QByteArray& line : lines) n += line.startsWith(prefix) ? 1 : 0;
  return n;
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  void TearDown() override {
    // Any child still running is killed and reaped, even after a failed assertion, so that no
    // logger, simulator or socat outlives its test.
    for (QProcess* p : {&logger_, &sim_, &socat_}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished();
      }
    }
  }

  QString path(const QString& name) const { return dir_.path() + "/" + name; }

  // A pseudo-terminal pair whose ends appear as dir/relay and dir/simdev, as an adapter that
  // can be plugged in and out.
  void plug_in() {
    // raw,echo=0 passes bytes through unchanged, and neither end sends back what it receives.
    socat_.start("socat", {"pty,link=" + path("relay") + ",raw,echo=0",
                           "pty,link=" + path("simdev") + ",raw,echo=0"});
    ASSERT_TRUE(socat_.waitForStarted());
    // The two symlinks appear only some time after socat starts, so the simulator is not started
    // until both exist.
    ASSERT_TRUE(
        wait_until([&] { return QFile::exists(path("relay")) && QFile::exists(path("simdev")); }));
    sim_.start(HXT_RELAY_SIM_PATH, {"--device", path("simdev"), "--rate", "20"});
    ASSERT_TRUE(sim_.waitForStarted());
  }
  void unplug() {
    // The simulator is killed before socat ends, and with socat gone the relay link disappears.
    // The logger reports this as "is gone".
    sim_.kill();
    sim_.waitForFinished();
    socat_.terminate();
    socat_.waitForFinished();
  }

  void start_logger(const QStringList& args) {
    // Keeps the logger's standard error, its journal, apart from standard output, so the tests can
    // read the journal alone.
    logger_.setProcessChannelMode(QProcess::SeparateChannels);
    logger_.start(HXT_LOGGER_PATH, args);
    ASSERT_TRUE(logger_.waitForStarted());
  }

  // Counts every line in all datalog files, header and blank lines included.
  int lines_logged() { return count_of(crlf_lines(datalog_text(dir_.path())), ""); }

  QTemporaryDir dir_;
  QProcess socat_, sim_, logger_;
};

// Each refusal must exit with code 2, write exactly one line to standard error starting with the
// program name, and write nothing to standard output. The table matches only a part of each
// message.
TEST_F(LoggerTest, BadStartsAreRefusedWithOneLineAndExitCodeTwo) {
  QFile conf(path("broken.conf"));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.close();
  QFile::setPermissions(path("broken.conf"), QFileDevice::Permissions());
  const QString tty = "/dev/null";  // exists; the refusals come before it is opened
  struct Case {
    QStringList args;
    const char* says;
  };
  const Case cases[] = {
      {{"--bogus"}, "Unknown option 'bogus'"},
      {{"--log-base", path("log")}, "--port DEVICE is required"},
      {{"--port", path("no-such-device"), "--no-log"}, "does not exist"},
      {{"--port", tty, "--log-base", path("missing/log")}, "cannot write datalog files in"},
      {{"--port", tty}, "--log-base PATH is required"},
      {{"--port", tty, "--no-log", "--groups", "main,bogus"}, "unknown group 'bogus'"},
      {{"--port", tty, "--no-log", "--save-rate", "0"}, "--save-rate"},
      {{"--port", tty, "--no-log", "--unit-variant", "dx999"}, "unknown unit variant"},
      {{"--port", tty, "--no-log", "--mqtt-qos", "3"}, "--mqtt-qos"},
      {{"--config", path("missing.conf")}, "cannot read the configuration file"},
      {{"--port", tty, "--no-log", "extra"}, "unexpected argument 'extra'"},
  };
  for (const Case& c : cases) {
    QProcess p;
    p.start(HXT_LOGGER_PATH, c.args);
    // The ten-second limit turns a start that was not refused into a failure, not a hang.
    ASSERT_TRUE(p.waitForFinished(10000)) << c.says;
    EXPECT_EQ(p.exitCode(), 2) << c.says;
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(err.count('\n'), 1) << err.constData();
    EXPECT_TRUE(err.startsWith("hxt8120-logger: ")) << err.constData();
    EXPECT_TRUE(err.contains(c.says)) << c.says << " / " << err.constData();
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << c.says;
  }
}

TEST_F(LoggerTest, VersionAndHelpGoToStandardOutput) {
  QProcess p;
  p.start(HXT_LOGGER_PATH, {"--version"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  // HXT_VERSION is joined to the literal at compile time, so the output must begin with the exact
  // built version.
  EXPECT_TRUE(p.readAllStandardOutput().startsWith("hxt8120-logger " HXT_VERSION));
  p.start(HXT_LOGGER_PATH, {"--help"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  const QByteArray help = p.readAllStandardOutput();
  for (const char* option : {"--port", "--log-base", "--groups", "--mqtt", "--config"}) {
    EXPECT_TRUE(help.contains(option)) << option;
  }
}

TEST_F(LoggerTest, AConfigFileGivesTheOptionsAndSigtermLeavesWholeLines) {
  plug_in();
  QFile conf(path("logger.conf"));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  // The configuration file has one key=value line per option, with the same names as the
  // command-line options but without the dashes.
  conf.write(
      ("port=" + path("relay") + "\nlog-base=" + path("log") + "\nsave-rate=1\ngroups=main,trip\n")
          .toUtf8());
  conf.close();
  start_logger({"--config", path("logger.conf")});
  // Three header lines (a blank line, the "Data File" line and the column titles) plus ten data
  // lines.
  ASSERT_TRUE(wait_until([&] { return lines_logged() >= 3 + 10; }));

  ::kill(static_cast<pid_t>(logger_.processId()), SIGTERM);
  ASSERT_TRUE(logger_.waitForFinished(10000));
  EXPECT_EQ(logger_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(logger_.exitCode(), 0);
  const QByteArray text = datalog_text(dir_.path());
  // A datalog ending in "\r\n" shows that SIGTERM did not cut a line in half.
  EXPECT_TRUE(text.endsWith("\r\n"));
  const QList<QByteArray> lines = crlf_lines(text);
  ASSERT_GE(lines.size(), 13);
  EXPECT_EQ(lines[1], "Data File for DX-410, Firmware Version: 7");
  // The time, the main group (eight columns) and the trip status: ten columns.
  for (qsizetype i = 3; i < lines.size(); ++i) {
    // Nine tabs make ten columns: the time, eight for the main group and one for the trip status.
    EXPECT_EQ(lines[i].count('\t'), 9) << lines[i].constData();
  }
  const QByteArray journal = logger_.readAllStandardError();
  EXPECT_TRUE(journal.contains("receiving packets from")) << journal.constData();
  EXPECT_TRUE(journal.contains("stopped")) << journal.constData();
  // "\x1b[" opens an ANSI escape sequence.
  EXPECT_FALSE(journal.contains("\x1b[")) << "no colour codes";
}

TEST_F(LoggerTest, AnUnpluggedAdapterIsWaitedForAndTheDatalogGoesOnWithANewHeader) {
  plug_in();
  start_logger({"--port", path("relay"), "--log-base", path("log")});
  ASSERT_TRUE(wait_until([&] { return lines_logged() >= 3 + 5; }));

  unplug();
  // Each read empties the stderr buffer, so the message must turn up within a single read.
  ASSERT_TRUE(wait_until([&] { return logger_.readAllStandardError().contains("is gone"); }));
  const int before = lines_logged();
  // The line count must not grow while the device is missing, and the logger must keep running and
  // not exit.
  QThread::msleep(2500);  // a back-off or two with the device missing
  EXPECT_EQ(lines_logged(), before);
  EXPECT_EQ(logger_.state(), QProcess::Running);

  plug_in();
  // The reconnect adds a new three-line header block plus five data lines. The longer deadline
  // leaves time for the logger's retries.
  ASSERT_TRUE(wait_until([&] { return lines_logged() >= before + 3 + 5; }, 60000));
  const QList<QByteArray> lines = crlf_lines(datalog_text(dir_.path()));
  EXPECT_EQ(count_of(lines, "Data File for DX-410, Firmware Version: 7"), 2);
  EXPECT_EQ(count_of(lines, "Time\t"), 2);
  for (const QByteArray& line : lines) {
    if (line.isEmpty() || line.startsWith("Data File") || line.startsWith("Time\t")) continue;
    // With no --groups, each data line has 21 columns, which is 20 tabs.
    EXPECT_EQ(line.count('\t'), 20) << line.constData();
  }
}

// The relay simulator's own record of what it wrote ("packet N: 03 05 ..."), as the 48
// lower-case hex digits a state message carries.
std::vector<std::string> packets_written(const QByteArray& stderr_text) {
  std::vector<std::string> packets;
  for (const QByteArray& line : stderr_text.split('\n')) {
    const qsizetype colon = line.indexOf(": ");
    // A line such as "packet 1: 03 05 AB" gives "0305ab". Lines that do not start with "packet "
    // or that have no ": " are skipped.
    if (!line.startsWith("packet ") || colon < 0) continue;
    packets.push_back(line.mid(colon + 2).replace(" ", "").toLower().toStdString());
  }
  return packets;
}

TEST_F(LoggerTest, EveryPacketSentArrivesAtTheBrokerAsOneStateWithItsBytes) {
  hxt::test::MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  hxt::test::TestSubscriber subscriber({broker.port(), {"relay7/#"}});
  ASSERT_TRUE(subscriber.ready());

  // This test starts socat without the simulator, so the logger first connects to a quiet line.
  socat_.start("socat", {"pty,link=" + path("relay") + ",raw,echo=0",
                         "pty,link=" + path("simdev") + ",raw,echo=0"});
  ASSERT_TRUE(socat_.waitForStarted());
  ASSERT_TRUE(wait_until([&] { return QFile::exists(path("relay")); }));
  start_logger({"--port", path("relay"), "--no-log", "--mqtt",
                QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()), "--mqtt-topic",
                "relay7"});
  // The logger reports "online" on relay7/status before any packet is sent.
  ASSERT_TRUE(subscriber.wait_for([](const hxt::test::Received& r) {
    return r.topic == "relay7/status" && r.payload == "online";
  }));
  // In step once the line has been quiet for a synchronisation step.
  QThread::msleep(500);

  // --count makes the simulator exit after 40 packets, and --print-packets writes each one to its
  // standard error, where packets_written reads them.
  constexpr int count = 40;
  sim_.start(HXT_RELAY_SIM_PATH, {"--device", path("simdev"), "--rate", "20", "--count",
                                  QString::number(count), "--print-packets"});
  ASSERT_TRUE(sim_.waitForFinished(30000));
  const std::vector<std::string> sent = packets_written(sim_.readAllStandardError());
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(count));

  std::vector<std::string> published;
  const auto all_there = [&] {
    // Rebuilt from scratch on each call, so repeated polling does not add duplicates. The 10
    // skipped characters are the marker "packet":" itself.
    published.clear();
    for (const hxt::test::Received& r : subscriber.on_topic("relay7/state")) {
      const std::size_t at = r.payload.find("\"packet\":\"");
      if (at != std::string::npos) published.push_back(r.payload.substr(at + 10, 48));
    }
    return published.size() >= sent.size();
  };
  // The result of the wait is not checked. If it times out, the recount and the order-sensitive
  // comparison below show what was missing.
  subscriber.wait_for([&](const hxt::test::Received&) { return all_there(); },
                      std::chrono::seconds(20));
  all_there();
  EXPECT_EQ(published, sent);

  // A clean stop tells the broker.
  ::kill(static_cast<pid_t>(logger_.processId()), SIGTERM);
  ASSERT_TRUE(logger_.waitForFinished(10000));
  // After a clean stop the broker gets "offline" on relay7/status and a disconnect event on
  // relay7/events.
  EXPECT_TRUE(subscriber.wait_for([](const hxt::test::Received& r) {
    return r.topic == "relay7/status" && r.payload == "offline";
  }));
  EXPECT_TRUE(subscriber.wait_for([](const hxt::test::Received& r) {
    return r.topic == "relay7/events" && r.payload.find("\"disconnect\"") != std::string::npos;
  }));
}

}  // namespace
