/*
 * Checks the marker pictures beside the seven datalog groups. They are hidden on a new page.
 * set_datalog_markers shows them only for groups whose save flag is set, and only while logging is
 * enabled. Each is a copy of the legend's 16-pixel picture, which stays visible throughout. The
 * group table pairs each marker's object name with a pointer to its WorkingSettings flag, so each
 * case switches flags the same way.
 */
#include "display/details_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <string_view>

namespace hxt {
namespace {

struct MarkerCase {
  std::string_view marker;
  // Pointer to a bool member. settings.*flag reads or writes that member of a given settings
  // object.
  bool WorkingSettings::*flag;
};

// The seven groups in the datalog's order.
constexpr MarkerCase groups[] = {
    {"detail_main_I", &WorkingSettings::save_main},
    {"detail_network_I", &WorkingSettings::save_network},
    {"detail_trip_I", &WorkingSettings::save_tripstat},
    {"detail_setpoint_I", &WorkingSettings::save_setpointstat},
    {"detail_portA_I", &WorkingSettings::save_portA},
    {"detail_portG_I", &WorkingSettings::save_portG},
    {"detail_portH_I", &WorkingSettings::save_portH},
};

class DetailsPageTest : public testing::Test {
 protected:
  QLabel* label(std::string_view name) {
    auto* l = page.findChild<QLabel*>(QString::fromLatin1(name.data(), name.size()));
    // A missing label is recorded as a test failure and returned as null.
    if (l == nullptr) ADD_FAILURE() << "no label " << name;
    return l;
  }
  bool marker_shown(std::string_view name) { return !label(name)->isHidden(); }

  DetailsPage page;
};

TEST_F(DetailsPageTest, MarkersStayHiddenUntilTheDatalogSettingsAreApplied) {
  for (const MarkerCase& g : groups) EXPECT_FALSE(marker_shown(g.marker)) << g.marker;
  EXPECT_FALSE(label("datalog_image_I")->isHidden());
  EXPECT_FALSE(label("datalog_image_E")->isHidden());
}

TEST_F(DetailsPageTest, EachMarkerFollowsItsOwnGroupWhileLogging) {
  for (const MarkerCase& logged : groups) {
    WorkingSettings settings;
    settings.datalog_enable = true;
    // Clears all seven flags and then sets one, so exactly one group is logged per pass.
    for (const MarkerCase& g : groups) settings.*(g.flag) = false;
    settings.*(logged.flag) = true;
    page.set_datalog_markers(settings);
    for (const MarkerCase& g : groups) {
      EXPECT_EQ(marker_shown(g.marker), g.marker == logged.marker)
          << g.marker << " with only " << logged.marker << " logged";
    }
  }
}

TEST_F(DetailsPageTest, NoMarkerWithLoggingOffButTheLegendStays) {
  WorkingSettings settings;  // every group flag set
  settings.datalog_enable = true;
  page.set_datalog_markers(settings);
  for (const MarkerCase& g : groups) ASSERT_TRUE(marker_shown(g.marker)) << g.marker;

  // With logging off, every marker hides even though all group flags are still set.
  settings.datalog_enable = false;
  page.set_datalog_markers(settings);
  for (const MarkerCase& g : groups) EXPECT_FALSE(marker_shown(g.marker)) << g.marker;
  EXPECT_FALSE(label("datalog_image_I")->isHidden());
  EXPECT_EQ(label("datalog_image_E")->text(), "-Shows which groups are being Datalogged.");
}

TEST_F(DetailsPageTest, MarkersShowTheLegendsSixteenPixelPicture) {
  const QImage legend = label("datalog_image_I")->pixmap().toImage();
  EXPECT_EQ(legend.size(), QSize(16, 16));
  // The centre pixel must not be fully transparent, so the picture is not blank.
  EXPECT_GT(legend.pixelColor(8, 8).alpha(), 0);
  for (const MarkerCase& g : groups) {
    // QImage equality compares size, format and pixels.
    EXPECT_EQ(label(g.marker)->pixmap().toImage(), legend) << g.marker;
  }
}

}  // namespace
}  // namespace hxt
