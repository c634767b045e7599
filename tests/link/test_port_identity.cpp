/*
 * Tests identify_port, which looks up a port name in a sysfs tree and a by-id link folder built by
 * FakeMachine. It reads the USB vendor, product, manufacturer and serial strings, and finds the
 * by-id link that points at the device. port_description turns that identity into a display label,
 * and describe_port_entry puts the label into a port-list entry in a way that port_entry_name can
 * still undo.
 */
#include "link/port_identity.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "link/port_entry.h"
#include "support/fake_machine.h"

namespace hxt {
namespace {

namespace fs = std::filesystem;
using test::FakeMachine;

// The attribute files of one USB device, as add_usb writes them for ttyUSB0.
const std::map<std::string, std::string> ftdi = {{"idVendor", "0403"},
                                                 {"idProduct", "6001"},
                                                 {"manufacturer", "FTDI"},
                                                 {"product", "FT232R USB UART"},
                                                 {"serial", "A10KZP3M"}};

// The machine mixes USB adapters with and without optional strings, a board port, and by-id
// entries that match no port here: a link to an absent device and a plain file.
TEST(PortIdentity, ReadsTheUsbDeviceAndItsStableLink) {
  FakeMachine machine;
  machine.add_usb("ttyUSB0", "1-1", ftdi);
  machine.add_usb("ttyUSB1", "1-2",
                  {{"idVendor", "10c4"}, {"idProduct", "ea60"}, {"product", "CP2102 Bridge"}});
  machine.add_usb("ttyACM0", "1-3",
                  {{"idVendor", "2341"}, {"idProduct", "0043"}, {"serial", "7573"}});
  machine.add_board_port("ttyS0");
  // Targets are relative to the by-id folder; the expected by_id_path is the link's own path, not
  // where it points.
  machine.add_by_id("usb-FTDI_FT232R_USB_UART_A10KZP3M-if00-port0", "../../ttyUSB0");
  machine.add_by_id("usb-Silicon_Labs_CP2102-if00-port0", "../../ttyUSB1");
  // A link udev made for another device, and one that is not a link at all.
  machine.add_by_id("usb-Other_Thing-if00", "../../ttyUSB7");
  std::ofstream(fs::path(machine.by_id()) / "README") << "not a link\n";

  struct Case {
    const char* name;
    const char* vendor;
    const char* manufacturer;
    const char* product;
    const char* serial;
    const char* by_id_leaf;  // empty: no link
    const char* description;
  };
  // Labels traced from the cases: all three strings present give manufacturer, product and the
  // serial in parentheses; product alone stays bare; with neither product nor manufacturer the
  // label is "USB vendor:product" plus the serial; no USB identity gives an empty label.
  const Case cases[] = {
      {"ttyUSB0", "0403", "FTDI", "FT232R USB UART", "A10KZP3M",
       "usb-FTDI_FT232R_USB_UART_A10KZP3M-if00-port0", "FTDI FT232R USB UART (A10KZP3M)"},
      // No serial number and no manufacturer string.
      {"ttyUSB1", "10c4", "", "CP2102 Bridge", "", "usb-Silicon_Labs_CP2102-if00-port0",
       "CP2102 Bridge"},
      // Neither product nor manufacturer, and no by-id link.
      {"ttyACM0", "2341", "", "", "7573", "", "USB 2341:0043 (7573)"},
      // A board port: no USB device above it, however far up the walk goes.
      {"ttyS0", "", "", "", "", "", ""},
      // Unknown, or not a name under /dev.
      {"ttyUSB9", "", "", "", "", "", ""},
      {"/dev/pts/3", "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PortIdentity id = identify_port(c.name, machine.sysfs(), machine.by_id());
    EXPECT_EQ(id.vendor_id, c.vendor);
    // usb() must be true exactly when a vendor id was read, so an empty vendor in a case also
    // means the port is not USB.
    EXPECT_EQ(id.usb(), *c.vendor != '\0');
    EXPECT_EQ(id.manufacturer, c.manufacturer);
    EXPECT_EQ(id.product, c.product);
    EXPECT_EQ(id.serial, c.serial);
    const std::string link =
        *c.by_id_leaf ? (fs::path(machine.by_id()) / c.by_id_leaf).string() : std::string();
    EXPECT_EQ(id.by_id_path, link);
    EXPECT_EQ(port_description(id), c.description);
  }
}

// Missing folders are not errors; the result is an identity with no USB data and no link.
TEST(PortIdentity, AMissingByIdFolderOrSysfsGivesNoIdentity) {
  const PortIdentity id = identify_port("ttyUSB0", "/nonexistent/sys", "/nonexistent/by-id");
  EXPECT_FALSE(id.usb());
  EXPECT_TRUE(id.by_id_path.empty());
}

// The product already starts with the manufacturer, and the expected label does not repeat it, so
// port_description leaves out a manufacturer that the product already contains.
TEST(PortIdentity, ADescribedEntryStillNamesItsPort) {
  PortIdentity id;
  id.vendor_id = "0403";
  id.manufacturer = "FTDI";
  id.product = "FTDI FT232R USB UART";  // the product already names its maker
  id.serial = "A10KZP3M";
  struct Case {
    const char* entry;
    std::string described;
    const char* name;
  };
  const std::string description = "FTDI FT232R USB UART (A10KZP3M)";
  const std::string separator(port_description_separator);
  // The label goes between the name and any mark, after the separator, so port_entry_name still
  // returns the bare name.
  const Case cases[] = {
      {"ttyUSB0", "ttyUSB0" + separator + description, "ttyUSB0"},
      {"ttyUSB0  (in use)", "ttyUSB0" + separator + description + "  (in use)", "ttyUSB0"},
      {"ttyUSB0  (no access)", "ttyUSB0" + separator + description + "  (no access)", "ttyUSB0"},
  };
  for (const Case& c : cases) {
    const std::string described = describe_port_entry(c.entry, id);
    EXPECT_EQ(described, c.described);
    EXPECT_EQ(port_entry_name(described), c.name) << described;
  }
  // An identity without USB data leaves the entry unchanged, mark included.
  EXPECT_EQ(describe_port_entry("ttyS0  (in use)", PortIdentity{}), "ttyS0  (in use)");
}

}  // namespace
}  // namespace hxt
