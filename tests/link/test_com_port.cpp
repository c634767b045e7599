/*
 * Drives TComPort against a pseudo-terminal pair from serial_test_support, reading back the
 * terminal settings the device actually received through the other end. The tests cover defaults,
 * opening, changing settings while open or closed, and the exception codes for each failure. They
 * also check the exclusive lock that keeps two ports off one device, the queue calls, registered
 * links, and the order of open and close notifications. A failing call throws EComPort, and
 * error_code_of turns it into its ErrorCode so one line can assert on it.
 */
#include "link/com_port.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cerrno>
#include <string>
#include <vector>

#include "link/com_error.h"
#include "serial_test_support.h"

namespace hxt {
namespace {

using test::PtyPair;

// SetPort takes a QString, while the pseudo-terminal reports its slave path as a std::string.
QString name_of(const PtyPair& pty) {
  return QString::fromStdString(pty.path());
}

// The port as the main window creates it.
void set_up_as_relay_port(TCustomComPort& port, const PtyPair& pty) {
  // The port is still closed here, so each setter only stores its value, and Open applies them all
  // at once.
  port.SetPort(name_of(pty));
  port.SetBaudRate(br38400);
  // 48 is even, so TComBuffer keeps it as given, where an odd size would be stored one less.
  port.Buffer().SetInputSize(48);
  port.FlowControl().SetControlDTR(dtrEnable);
  port.FlowControl().SetControlRTS(rtsEnable);
}

// Answers 0 when f returns normally; exceptions other than EComPort pass through to the test.
int error_code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const EComPort& e) {
    return e.ErrorCode();
  }
  return 0;
}

TEST(ComPort, StartsClosedWithTheComponentDefaults) {
  TComPort port;
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.Port(), "COM1");
  EXPECT_EQ(port.BaudRate(), br9600);
  EXPECT_EQ(port.CustomBaudRate(), 9600);
  EXPECT_EQ(port.DataBits(), dbEight);
  EXPECT_EQ(port.StopBits(), sbOneStopBit);
  EXPECT_EQ(port.Parity().Bits(), prNone);
  EXPECT_EQ(port.Events(), all_com_events);
  EXPECT_EQ(port.Buffer().InputSize(), 1024);
  EXPECT_EQ(port.Buffer().OutputSize(), 1024);
  EXPECT_EQ(port.FlowControl().ControlDTR(), dtrDisable);
  EXPECT_EQ(port.FlowControl().ControlRTS(), rtsDisable);
  // -1 is the stored form of the read interval, which timeouts_record turns into all ones.
  EXPECT_EQ(port.Timeouts().ReadInterval(), -1);
  EXPECT_EQ(port.Timeouts().WriteTotalMultiplier(), 100);
  EXPECT_EQ(port.Timeouts().WriteTotalConstant(), 1000);
  EXPECT_EQ(port.SyncMethod(), smThreadSync);
  EXPECT_TRUE(port.NotifyArrivalCount());
}

TEST(ComPort, OpenAppliesTheLineSettingsToTheDevice) {
  PtyPair pty;
  TComPort port;
  set_up_as_relay_port(port, pty);
  port.Open();
  ASSERT_TRUE(port.Connected());

  // Reads the settings from the slave side, so the assertions see what the kernel accepted, not
  // what the port object stores.
  const termios t = pty.slave_termios();
  EXPECT_EQ(cfgetospeed(&t), B38400);
  EXPECT_EQ(cfgetispeed(&t), B38400);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  // The relay port's RTS is rtsEnable, not rtsHandshake, so CRTSCTS must stay clear.
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // VMIN 1 with VTIME 0 makes a read wait for at least one byte with no inter-byte timer.
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

// A pseudo-terminal keeps 8 data bits and no parity whatever it is told; those two are
// checked on the computed line settings instead.
TEST(ComPort, ChangedSettingsReachAnOpenDevice) {
  // what labels a failing case, change runs on the already open port, and applied checks the
  // resulting terminal settings.
  struct Case {
    const char* what;
    std::function<void(TCustomComPort&)> change;
    std::function<bool(const termios&)> applied;
  };
  const std::vector<Case> cases = {
      {"baud rate", [](TCustomComPort& p) { p.SetBaudRate(br9600); },
       [](const termios& t) { return cfgetospeed(&t) == B9600; }},
      {"custom rate",
       [](TCustomComPort& p) {
         // The custom value is stored first, so switching to brCustom applies 115200 instead of
         // the constructor's 9600.
         p.SetCustomBaudRate(115200);
         p.SetBaudRate(brCustom);
       },
       [](const termios& t) { return cfgetospeed(&t) == B115200; }},
      {"stop bits", [](TCustomComPort& p) { p.SetStopBits(sbTwoStopBits); },
       [](const termios& t) { return (t.c_cflag & CSTOPB) != 0; }},
      {"flow control", [](TCustomComPort& p) { p.FlowControl().SetFlowControl(fcSoftware); },
       [](const termios& t) { return (t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF); }},
      {"hardware flow", [](TCustomComPort& p) { p.FlowControl().SetFlowControl(fcHardware); },
       [](const termios& t) { return (t.c_cflag & CRTSCTS) != 0; }},
      {"whole flow-control object",
       [](TCustomComPort& p) {
         // A fresh object with only XON/XOFF input set replaces every flow field, so IXON must
         // come out clear.
         TComFlowControl flow;
         flow.SetXonXoffIn(true);
         p.SetFlowControl(flow);
       },
       [](const termios& t) { return (t.c_iflag & (IXON | IXOFF)) == IXOFF; }},
  };
  // Each case gets its own device and port, so changes from earlier cases never carry over.
  for (const Case& c : cases) {
    PtyPair pty;
    TComPort port;
    set_up_as_relay_port(port, pty);
    port.Open();
    c.change(port);
    EXPECT_TRUE(c.applied(pty.slave_termios())) << c.what;
  }
}

TEST(ComPort, ASettingTheOpenDeviceRefusesRaisesCode7AndThePortStaysOpen) {
  PtyPair pty;
  TComPort port;
  set_up_as_relay_port(port, pty);
  port.Open();
  try {
    // On an open port the setter applies at once, and the kernel refuses with EINVAL.
    port.SetDataBits(dbSeven);  // a pseudo-terminal has 8 data bits only
    FAIL() << "applied";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.ErrorCode(), 7);
    EXPECT_EQ(e.SystemErrorCode(), EINVAL);
  }
  EXPECT_TRUE(port.Connected());
  // The refused value stays stored, because the setter stores it before applying it to the device.
  EXPECT_EQ(port.DataBits(), dbSeven);
}

TEST(ComPort, SettingsChangedWhileClosedAreOnlyStored) {
  PtyPair pty;
  TComPort port;
  set_up_as_relay_port(port, pty);
  port.SetBaudRate(br9600);
  port.SetStopBits(sbTwoStopBits);
  termios t = pty.slave_termios();
  // This relies on the pseudo-terminal not starting at 9600, so an early apply would show up here.
  EXPECT_NE(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);

  // Open applies the stored settings to the device.
  port.Open();
  t = pty.slave_termios();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
}

// EWOULDBLOCK is the code of a refused non-blocking lock, and test 287 shows that this lock is
// flock on the device.
TEST(ComPort, ASecondOpenerOfTheSameDeviceFailsWithCode1AndStaysClosed) {
  PtyPair pty;
  TComPort first;
  first.SetPort(name_of(pty));
  first.Open();

  TComPort second;
  second.SetPort(name_of(pty));
  try {
    second.Open();
    FAIL() << "second open succeeded";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.ErrorCode(), 1);
    EXPECT_EQ(e.SystemErrorCode(), EWOULDBLOCK);
  }
  EXPECT_FALSE(second.Connected());

  // Closing releases the lock, so the second port can now open the same device.
  first.Close();
  second.Open();
  EXPECT_TRUE(second.Connected());
}

// The missing device is reported from the open itself, with code 1 and ENOENT, and the port stays
// closed.
TEST(ComPort, AMissingDeviceFailsWithCode1AndTheSystemReason) {
  TComPort port;
  port.SetPort("ttyHXT-no-such-device");
  try {
    port.Open();
    FAIL() << "open succeeded";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.ErrorCode(), 1);
    EXPECT_EQ(e.SystemErrorCode(), ENOENT);
  }
  EXPECT_FALSE(port.Connected());
}

// A plain file opens and locks, but applying terminal settings to it fails with ENOTTY and code 7.
TEST(ComPort, AFileThatIsNoTerminalFailsWhileApplyingAndIsReleased) {
  QTemporaryDir dir;
  const QString path = dir.filePath("not-a-tty");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  TComPort port;
  port.SetPort(path);
  try {
    port.Open();
    FAIL() << "open succeeded";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.ErrorCode(), 7);
    EXPECT_EQ(e.SystemErrorCode(), ENOTTY);
  }
  EXPECT_FALSE(port.Connected());
  // Released: nobody holds the lock any more.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST(ComPort, ABaudRateTheKernelCannotSetFailsWithCode7) {
  PtyPair pty;
  TComPort port;
  port.SetPort(name_of(pty));
  // There is no kernel speed for 14400, so applying the settings fails during Open.
  port.SetBaudRate(br14400);
  EXPECT_EQ(error_code_of([&] { port.Open(); }), 7);
  EXPECT_FALSE(port.Connected());
}

TEST(ComPort, QueuedInputCountAndPurgeWithoutAWatcher) {
  PtyPair pty;
  TComPort port;
  port.SetPort(name_of(pty));
  // With no events requested no watcher thread starts, so arriving bytes stay in the device queue.
  port.SetEvents({});
  int received = 0;
  TComLink link;
  link.OnRxBuf = [&](const char*, int count) { received += count; };
  port.RegisterLink(&link);
  const int threads = test::thread_count();
  port.Open();
  EXPECT_EQ(test::thread_count(), threads);  // no watcher

  pty.write("hello");
  ASSERT_TRUE(pty.wait_queued(5));
  // Running the event loop proves that nothing is delivered to the link without a watcher.
  QCoreApplication::processEvents();
  EXPECT_EQ(port.QueuedInputCount(), 5);
  EXPECT_EQ(received, 0);

  port.PurgeBuffers(true, true);
  EXPECT_EQ(port.QueuedInputCount(), 0);
  // The link is declared after the port and is destroyed first, so it must leave the port before
  // the port's destructor notifies registered links.
  port.UnRegisterLink(&link);
}

TEST(ComPort, QueueCallsOnAClosedPortFail) {
  TComPort port;
  // Each queue call has its own code on a closed port: 10 for the count and 5 for the purge.
  EXPECT_EQ(error_code_of([&] { port.QueuedInputCount(); }), 10);
  EXPECT_EQ(error_code_of([&] { port.PurgeBuffers(true, true); }), 5);
}

TEST(ComPort, SyncMethodCannotChangeWhileOpen) {
  PtyPair pty;
  TComPort port;
  port.SetPort(name_of(pty));
  // While the port is closed the sync method can change freely.
  port.SetSyncMethod(smWindowSync);
  port.SetSyncMethod(smThreadSync);
  port.Open();
  try {
    port.SetSyncMethod(smNone);
    FAIL() << "changed while open";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.ErrorCode(), 14);
    EXPECT_EQ(e.SystemErrorCode(), -1);
  }
  EXPECT_EQ(port.SyncMethod(), smThreadSync);
}

TEST(ComPort, ALinkRegistersOnceAndMustBeRegisteredToBeRemoved) {
  TComPort port;
  TComLink link;
  port.RegisterLink(&link);
  // Registering the same link twice and removing an unregistered one both raise code 18.
  EXPECT_EQ(error_code_of([&] { port.RegisterLink(&link); }), 18);
  port.UnRegisterLink(&link);
  EXPECT_EQ(error_code_of([&] { port.UnRegisterLink(&link); }), 18);
}

TEST(ComPort, OpenAndCloseNotifyInOrder) {
  PtyPair pty;
  TComPort port;
  port.SetPort(name_of(pty));
  std::vector<std::string> seen;
  TComLink link;
  link.OnConn = [&](bool on) { seen.push_back(on ? "link on" : "link off"); };
  link.OnCTSChange = [&](bool on) { seen.push_back(on ? "link cts on" : "link cts off"); };
  port.RegisterLink(&link);
  port.OnBeforeOpen = [&](TCustomComPort& p) {
    seen.push_back(p.Connected() ? "before open (open)" : "before open");
  };
  port.OnAfterOpen = [&](TCustomComPort&) { seen.push_back("after open"); };
  port.OnCTSChange = [&](TCustomComPort&, bool on) { seen.push_back(on ? "cts on" : "cts off"); };
  port.OnBeforeClose = [&](TCustomComPort& p) {
    seen.push_back(p.Connected() ? "before close" : "before close (closed)");
  };
  port.OnAfterClose = [&](TCustomComPort& p) {
    seen.push_back(p.Connected() ? "after close (open)" : "after close");
  };

  // Each repeated SetConnected with the current state adds nothing to the list, so each event
  // appears once.
  port.SetConnected(true);
  port.SetConnected(true);
  port.SetConnected(false);
  port.SetConnected(false);
  // A pseudo-terminal has no modem lines: they read as off.
  EXPECT_EQ(seen, (std::vector<std::string>{"before open", "link on", "after open", "link cts off",
                                            "cts off", "link cts off", "cts off", "before close",
                                            "link off", "after close"}));
  // The link dies before the port, so it is unregistered first.
  port.UnRegisterLink(&link);
}

TEST(ComPort, ChangingThePortWhileOpenReopensOnTheNewDevice) {
  PtyPair a;
  PtyPair b;
  TComPort port;
  port.SetPort(name_of(a));
  port.Open();
  // SetPort on an open port closes the old device and opens the new one, and the port stays
  // connected.
  port.SetPort(name_of(b));
  EXPECT_TRUE(port.Connected());

  TComPort other;
  other.SetPort(name_of(a));
  EXPECT_NO_THROW(other.Open());  // the first device was released
  other.Close();
  other.SetPort(name_of(b));
  // The port now holds the lock on b, so a second opener gets code 1.
  EXPECT_EQ(error_code_of([&] { other.Open(); }), 1);  // the second is held
}

TEST(ComPort, DestroyingThePortTellsTheLinksStillRegistered) {
  TComLink kept;
  TComLink removed;
  int kept_told = 0;
  int removed_told = 0;
  kept.OnHostDestroyed = [&] { ++kept_told; };
  removed.OnHostDestroyed = [&] { ++removed_told; };
  {
    // The port lives only in this block, so its destructor runs before the counts are checked.
    TComPort port;
    port.RegisterLink(&kept);
    port.RegisterLink(&removed);
    port.UnRegisterLink(&removed);
  }
  EXPECT_EQ(kept_told, 1);
  EXPECT_EQ(removed_told, 0);
}

}  // namespace
}  // namespace hxt
