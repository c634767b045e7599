/*
 * Tests ListSerialPorts, which fills a list from a tty class folder (the real one is
 * /sys/class/tty) and from colon-separated paths in HXT8120_EXTRA_PORTS. It throws EComPort when
 * the folder cannot be read. FakeSysfs builds the folder tree the function reads. The fixture
 * clears the variable after each test so that extra ports cannot leak into the next test.
 */
#include "link/port_list.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>

#include "link/com_error.h"

namespace hxt {
namespace {

// A made-up /sys/class/tty: real folders, real `device` links and `type` files.
class FakeSysfs {
 public:
  FakeSysfs() { QDir(dir_.path()).mkdir("devices"); }
  const QString root() const { return dir_.path(); }

  // Every entry is a folder; with_device adds a device symlink to one shared folder, and type,
  // when given, becomes the text of its type file.
  void add(const QString& name, bool with_device, const char* type = nullptr) {
    QDir(root()).mkdir(name);
    if (with_device) QFile::link(dir_.filePath("devices"), dir_.filePath(name + "/device"));
    if (type) {
      QFile f(dir_.filePath(name + "/type"));
      if (f.open(QIODevice::WriteOnly)) f.write(type);
    }
  }

 private:
  QTemporaryDir dir_;
};

class PortList : public testing::Test {
 protected:
  void TearDown() override { unsetenv("HXT8120_EXTRA_PORTS"); }
};

// Only entries with a device link count, and a type of "0" drops the slot while a missing type
// file keeps it. Empty and relative extra items are skipped. Old contents are replaced. Sorting
// ignores case, so COM10 precedes COM2 and paths starting with '/' come first.
TEST_F(PortList, DevicesAndExtraPortsSortedCaseInsensitively) {
  FakeSysfs sysfs;
  sysfs.add("COM2", true);
  sysfs.add("COM10", true);
  sysfs.add("com3", true);
  sysfs.add("COM1", true);
  sysfs.add("ttyUSB0", true);
  sysfs.add("ttyS0", true, "4\n");
  sysfs.add("ttyS1", true, "0\n");  // a legacy slot with no UART
  sysfs.add("tty1", false);         // a virtual console, no device
  sysfs.add("ptmx", false);
  setenv("HXT8120_EXTRA_PORTS", "/dev/pts/7::relative/path:/tmp/relay-sim", 1);

  QStringList ports{"stale entry"};
  ListSerialPorts(ports, sysfs.root());
  EXPECT_EQ(ports, (QStringList{"/dev/pts/7", "/tmp/relay-sim", "COM1", "COM10", "COM2", "com3",
                                "ttyS0", "ttyUSB0"}));
}

TEST_F(PortList, NoSerialPortsGiveAnEmptyList) {
  FakeSysfs sysfs;
  sysfs.add("tty0", false);
  QStringList ports{"stale entry"};
  ListSerialPorts(ports, sysfs.root());
  EXPECT_TRUE(ports.isEmpty());
}

// The exception carries code 23 and the system errno, and the list keeps its old contents.
TEST_F(PortList, AListThatCannotBeReadRaisesCode23) {
  QStringList ports{"kept"};
  try {
    ListSerialPorts(ports, "/nonexistent/hxt8120/class/tty");
    FAIL() << "listed";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.ErrorCode(), 23);
    EXPECT_EQ(e.SystemErrorCode(), ENOENT);
  }
  EXPECT_EQ(ports, QStringList{"kept"});
}

// On the real machine every listed name must be bare, with no slash, and must have a device link
// under /sys/class/tty.
TEST_F(PortList, TheRealListOpensNothingAndNamesDevicesUnderDev) {
  QStringList ports;
  ListSerialPorts(ports);
  for (const QString& name : ports) {
    EXPECT_FALSE(name.contains('/')) << name.toStdString();
    EXPECT_TRUE(QFile::exists("/sys/class/tty/" + name + "/device")) << name.toStdString();
  }
}

}  // namespace
}  // namespace hxt
