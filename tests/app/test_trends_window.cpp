// Past datalogs opened into a trends window: real files written by the program's own writer,
// with a damaged line and a file of another kind, and the message the user then sees.

#include "app/trends_window.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include "datalog/datalog_writer.h"
#include "display/event_list.h"
#include "display/trend_strip.h"
#include "display/trends_page.h"
#include "link/status_record.h"
#include "support/modal_driver.h"

namespace hxt {
namespace {

// Three lines of a DX-410 at 14:03:27.. on 25 August (or another day), the middle one with an
// earth-fault trip.
void write_datalog(const QString& base, int day = 25) {
  WorkingSettings settings;
  settings.FileName = QFile::encodeName(base).toStdString();
  DatalogWriter writer(nullptr);
  bool header = true;
  for (int i = 0; i < 3; ++i) {
    StatusRecord record;
    record.ngr_current = 20 + i;
    record.unit_byte = 0x07;
    record.trip_status = i == 1 ? 0x01 : 0x00;
    ASSERT_TRUE(writer.write_line(settings, record, "DX-410", "Firmware Version: 7", header,
                                  LocalDateTime{8, day, 14, 3, 27 + i}));
  }
}

TEST(TrendsWindowTest, OpenedDatalogsShowTheirEventsAndTellWhatWasSkipped) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  write_datalog(dir.path() + "/site4");
  const QString log = dir.path() + "/site4_0825.txt";
  {
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("14:03:30\tnot a line of this file\r\n");
  }
  const QString other = dir.path() + "/notes_0826.txt";
  {
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("shopping list\n");
  }

  QString told;
  test::on_modal(test::titled(QStringLiteral("Open Datalog")), [&](QWidget* box) {
    told = static_cast<QMessageBox*>(box)->text();
    static_cast<QMessageBox*>(box)->accept();
  });
  QPointer<TrendsWindow> window = TrendsWindow::open_datalogs({log, other}, nullptr);
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(told.contains(QStringLiteral("1 damaged lines skipped, the first at line 7")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(other)) << told.toStdString();
  EXPECT_TRUE(window->isVisible());

  bool trip_listed = false;
  const EventTableModel& events = window->events()->model();
  for (int row = 0; row < events.rowCount(); ++row) {
    const QString text = events.index(row, 3).data().toString();
    trip_listed |= text.contains(QStringLiteral("trip")) && text.contains(QStringLiteral("set"));
  }
  EXPECT_TRUE(trip_listed);
  window->close();
}

// Two days' files: the trend line breaks between them instead of joining the last line of one
// day to the first of the next.
TEST(TrendsWindowTest, TheLineBreaksBetweenTwoDatalogFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  write_datalog(dir.path() + "/site4", 25);
  write_datalog(dir.path() + "/site4", 27);
  QPointer<TrendsWindow> window = TrendsWindow::open_datalogs(
      {dir.path() + "/site4_0827.txt", dir.path() + "/site4_0825.txt"}, nullptr);
  ASSERT_FALSE(window.isNull());
  const std::vector<QList<QPointF>> pieces = window->trends()->strip(0)->segments();
  ASSERT_EQ(pieces.size(), 2u);
  // Each day's three lines, a day apart.
  EXPECT_GT(pieces[1].first().x() - pieces[0].last().x(), 20.0 * 3600 * 1000);
  window->close();
}

}  // namespace
}  // namespace hxt
