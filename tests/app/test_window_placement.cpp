/*
 * Checks place_on_screens, which takes a window's stored rectangle, the current screen rectangles
 * and the primary screen, and returns the top-left corner to open the window at. The table of
 * cases keeps positions where the title bar can still be reached and moves lost windows back onto
 * a screen. Two single tests cover a window larger than the primary screen and an empty screen
 * list.
 */
#include "app/window_placement.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPoint>
#include <QRect>

namespace hxt {
namespace {

// Two monitors side by side, the primary on the left; the right one is shorter and lower.
const QRect primary(0, 0, 1920, 1040);
// The secondary covers x 1920 to 3199 and y 200 to 999, so the strip above y 200 on that side lies
// on no screen.
const QRect secondary(1920, 200, 1280, 800);
const QList<QRect> both{primary, secondary};
const QSize window(800, 600);

struct Case {
  const char* what;
  QPoint stored;
  QList<QRect> screens;
  QPoint expected;
};

class PlaceOnScreens : public testing::TestWithParam<Case> {};

TEST_P(PlaceOnScreens, KeepsReachableWindowsAndBringsLostOnesBack) {
  const Case& c = GetParam();
  EXPECT_EQ(place_on_screens(QRect(c.stored, window), c.screens, primary), c.expected) << c.what;
}

// Worked numbers: an 800-wide window pulled back from the right ends at x 1120 = 1920 - 800, and
// one pulled up from below lands at y 440 = 1040 - 600.
INSTANTIATE_TEST_SUITE_P(
    Positions, PlaceOnScreens,
    testing::Values(
        Case{"inside the primary screen", {100, 80}, both, {100, 80}},
        Case{"on the secondary screen", {2100, 300}, both, {2100, 300}},
        Case{"mostly off the right edge, title still grabbable", {1872, 80}, {primary}, {1872, 80}},
        Case{
            "title just above the top, enough of it still on screen", {100, -10}, both, {100, -10}},
        Case{"the secondary screen was unplugged", {2100, 300}, {primary}, {1120, 300}},
        Case{"left of every screen", {-3000, 100}, both, {0, 100}},
        Case{"below every screen", {300, 5000}, both, {300, 440}},
        Case{"title bar above the screen, body on it", {300, -590}, both, {300, 0}},
        Case{"only a sliver of the title bar on screen", {1900, 80}, {primary}, {1120, 80}},
        Case{"in the gap above the lower secondary screen", {2100, 0}, both, {1120, 0}}));

TEST(PlaceOnScreens, WindowLargerThanThePrimaryScreenKeepsItsTitleBarOnIt) {
  const QRect huge(QPoint(-5000, -5000), QSize(2500, 1500));
  EXPECT_EQ(place_on_screens(huge, {primary}, primary), QPoint(0, 0));
}

TEST(PlaceOnScreens, NoScreenInformationLeavesThePositionAlone) {
  EXPECT_EQ(place_on_screens(QRect(QPoint(-5000, 7), window), {}, QRect()), QPoint(-5000, 7));
}

}  // namespace
}  // namespace hxt
