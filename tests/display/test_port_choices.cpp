/*
 * Tests that fill_port_choices turns serial port names into combo box entries that name known USB
 * adapters, and that chosen_port_setting and find_port_choice convert between those entries and
 * stored settings. The fixture builds a fake machine with two USB adapters, one board port and a
 * by-id link for the first adapter. It then fills the list once in SetUp, so every test starts
 * from the same four entries.
 */
#include "display/port_choices.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <string>
#include <vector>

#include "link/port_entry.h"
#include "support/fake_machine.h"

namespace hxt {
namespace {

using test::FakeMachine;

class PortChoices : public testing::Test {
 protected:
  void SetUp() override {
    // Only this adapter has a manufacturer, product and serial, and only it gets a by-id link
    // below. The second adapter has just vendor and product ids, so its text falls back to "USB
    // 1a86:7523".
    machine.add_usb("ttyUSB0", "1-1",
                    {{"idVendor", "0403"},
                     {"idProduct", "6001"},
                     {"manufacturer", "FTDI"},
                     {"product", "FT232R USB UART"},
                     {"serial", "A10KZP3M"}});
    machine.add_usb("ttyUSB1", "1-2", {{"idVendor", "1a86"}, {"idProduct", "7523"}});
    machine.add_board_port("ttyS0");
    machine.add_by_id("usb-FTDI_FT232R_USB_UART_A10KZP3M-if00-port0", "../../ttyUSB0");
    // The source is taken after the adapters and the link are added, because fill_port_choices
    // reads the fake machine's sysfs and by-id paths from it.
    source = {machine.sysfs(), machine.by_id()};
    // The "  (in use)" suffix checks that the description goes between the port name and the
    // suffix. "/dev/pts/4" and "ttyS0" have no USB identity, so they stay as given.
    fill_port_choices(&list, {"/dev/pts/4", "ttyS0", "ttyUSB0  (in use)", "ttyUSB1"}, source);
  }

  std::string ftdi_link() const {
    return machine.by_id() + "/usb-FTDI_FT232R_USB_UART_A10KZP3M-if00-port0";
  }

  FakeMachine machine;
  PortIdentitySource source;
  QComboBox list;
};

TEST_F(PortChoices, AdaptersAreNamedBesideThePortAndTheLinkIsTheTooltip) {
  const QString dash = QString::fromUtf8(port_description_separator.data(),
                                         static_cast<qsizetype>(port_description_separator.size()));
  ASSERT_EQ(list.count(), 4);
  EXPECT_EQ(list.itemText(0), "/dev/pts/4");
  EXPECT_EQ(list.itemText(1), "ttyS0");
  EXPECT_EQ(list.itemText(2), "ttyUSB0" + dash + "FTDI FT232R USB UART (A10KZP3M)  (in use)");
  EXPECT_EQ(list.itemText(3), "ttyUSB1" + dash + "USB 1a86:7523");
  EXPECT_EQ(list.itemData(2, Qt::ToolTipRole).toString().toStdString(), ftdi_link());
  EXPECT_FALSE(list.itemData(3, Qt::ToolTipRole).isValid()) << "no by-id link, no tooltip";
  EXPECT_EQ(list.currentIndex(), 0);
  // What the link opens is still the port's own name.
  for (int i = 0; i < list.count(); ++i) {
    // port_entry_name must remove both the description and the suffix. For example, entry 2 gives
    // back plain "ttyUSB0".
    EXPECT_EQ(port_entry_name(list.itemText(i).toStdString()),
              (std::vector<std::string>{"/dev/pts/4", "ttyS0", "ttyUSB0", "ttyUSB1"}[i]));
  }
}

TEST_F(PortChoices, TheStableLinkIsKeptForAnAdapterThatHasOne) {
  struct Case {
    int index;
    std::string setting;
  };
  // Only the adapter with a by-id link stores that link as its setting. The others store their
  // visible text, so ttyUSB1's setting includes its description.
  const Case cases[] = {
      {0, "/dev/pts/4"},
      {1, "ttyS0"},
      {2, ftdi_link()},
      {3, std::string("ttyUSB1") + std::string(port_description_separator) + "USB 1a86:7523"},
  };
  for (const Case& c : cases) {
    list.setCurrentIndex(c.index);
    const std::string setting = chosen_port_setting(&list);
    EXPECT_EQ(setting, c.setting) << c.index;
    EXPECT_EQ(find_port_choice(&list, setting), c.index) << setting;
  }
}

TEST_F(PortChoices, AStoredPortFindsItsEntryByLinkOrByName) {
  struct Case {
    std::string stored;
    int index;
  };
  // A stored value is matched either by by-id link or by bare port name, even when it carries the
  // suffix. An unplugged link, an unknown name or an empty string gives -1.
  const Case cases[] = {
      {ftdi_link(), 2},
      {"ttyUSB0", 2},  // stored before adapters were described
      {"ttyUSB0  (in use)", 2},
      {"ttyUSB1", 3},
      {"/dev/pts/4", 0},
      {machine.by_id() + "/usb-Other-if00-port0", -1},  // that adapter is not plugged in
      {"COM1", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(find_port_choice(&list, c.stored), c.index) << c.stored;
}

}  // namespace
}  // namespace hxt
