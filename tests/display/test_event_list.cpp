/*
 * Tests the event table. Rows run newest first and can be filtered by kind, through the combo box
 * or set_kind_filter. Appended events go on top and pass the same filter. Alarm rows take the
 * scheme's colours. Selected rows copy as tab-separated lines with local times. The fixture fixes
 * the time zone so the copied stamps do not depend on the machine.
 */
#include "display/event_list.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace hxt {
namespace {

// Epoch milliseconds. The sample events follow at one-second steps, and the copy test expects them
// as local times ending in .250.
constexpr int64_t aug25_120327_250_utc = 1787659407250;

std::vector<Event> sample_events() {
  return {
      Event{aug25_120327_250_utc, "", EventKind::Link, false, "Connected to ttyUSB0"},
      Event{aug25_120327_250_utc + 1000, "DX-410AU", EventKind::Trip, true, "Earth Fault trip set"},
      Event{aug25_120327_250_utc + 2000, "DX-410AU", EventKind::Relay, false, "K1, K1 LED: On"},
      Event{aug25_120327_250_utc + 3000, "DX-410AU", EventKind::Trip, false,
            "Earth Fault trip cleared"},
  };
}

// Display text of one cell in the list's model, which reflects the current filter.
QString cell(const EventList& list, int row, int column) {
  const auto& m = list.model();
  return m.data(m.index(row, column), Qt::DisplayRole).toString();
}

class EventListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.resize(800, 400);
    list.set_events(sample_events());
    list.show();
  }
  // Declared before list, so it is constructed first and destroyed last.
  test::LocalTimeZone zone{"Europe/Berlin"};
  EventList list;
};

TEST_F(EventListTest, NewestFirstAndFilteredByKind) {
  // Four events in reverse order: row 0 is the last one in sample_events.
  ASSERT_EQ(list.model().rowCount(), 4);
  EXPECT_EQ(cell(list, 0, EventTableModel::TextColumn), "Earth Fault trip cleared");
  EXPECT_EQ(cell(list, 3, EventTableModel::TextColumn), "Connected to ttyUSB0");
  EXPECT_EQ(cell(list, 1, EventTableModel::KindColumn), "Relay");

  QComboBox* kinds = list.findChild<QComboBox*>(QStringLiteral("events_kind_CB"));
  ASSERT_NE(kinds, nullptr);
  EXPECT_FALSE(kinds->accessibleName().isEmpty());
  kinds->setCurrentIndex(kinds->findText(QStringLiteral("Trip")));
  ASSERT_EQ(list.model().rowCount(), 2);
  EXPECT_EQ(cell(list, 0, EventTableModel::TextColumn), "Earth Fault trip cleared");
  EXPECT_EQ(cell(list, 1, EventTableModel::TextColumn), "Earth Fault trip set");

  // New events go on top, and only those the filter lets through.
  const std::vector<Event> more = {
      Event{aug25_120327_250_utc + 4000, "DX-410AU", EventKind::Link, false, "Disconnected"},
      Event{aug25_120327_250_utc + 5000, "DX-410AU", EventKind::Trip, true,
            "Resistor Fault trip set"}};
  // Of the two new events only the Trip one passes the filter. That gives 3 rows, with the new one
  // on top.
  list.append_events(more);
  ASSERT_EQ(list.model().rowCount(), 3);
  EXPECT_EQ(cell(list, 0, EventTableModel::TextColumn), "Resistor Fault trip set");
  // nullopt removes the filter, so all six rows return and "Disconnected" is second from the top.
  list.set_kind_filter(std::nullopt);
  EXPECT_EQ(list.model().rowCount(), 6);
  EXPECT_EQ(cell(list, 1, EventTableModel::TextColumn), "Disconnected");
}

TEST_F(EventListTest, AlarmRowsCarryTheAlarmPair) {
  ColorScheme scheme;
  scheme.alarm_background = QColor(150, 0, 0);
  list.set_colors(scheme);
  const auto& m = list.model();
  // Row 2 is the only event built with true, and it carries the alarm pair. Row 0 was built with
  // false and has no background value.
  EXPECT_EQ(m.data(m.index(2, 3), Qt::BackgroundRole).value<QColor>(), QColor(150, 0, 0));
  EXPECT_EQ(m.data(m.index(2, 0), Qt::ForegroundRole).value<QColor>(), scheme.alarm_text);
  EXPECT_FALSE(m.data(m.index(0, 3), Qt::BackgroundRole).isValid());
}

// Selected rows come out newest first. Each gives time with zone offset, unit, kind and text
// joined by tabs and ended by a newline. An empty unit leaves an empty field between two tabs.
TEST_F(EventListTest, CtrlCCopiesTheSelectedRowsAsTheEventsFileWritesThem) {
  QTableView* table = list.table();
  table->setFocus();
  table->selectRow(0);
  table->selectionModel()->select(list.model().index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QApplication::clipboard()->clear();
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "2026-08-25T14:03:30.250+02:00\tDX-410AU\tTrip\tEarth Fault trip cleared\n"
            "2026-08-25T14:03:28.250+02:00\tDX-410AU\tTrip\tEarth Fault trip set\n");

  // The context menu offers the same.
  QApplication::clipboard()->clear();
  const auto actions = table->actions();
  // Copy is the table's only action, and it copies the current selection the same way.
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0]->text(), "Copy");
  table->clearSelection();
  table->selectRow(3);
  actions[0]->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(),
            "2026-08-25T14:03:27.250+02:00\t\tLink\tConnected to ttyUSB0\n");
}

}  // namespace
}  // namespace hxt
