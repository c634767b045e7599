/*
 * Tests TrendsPage over a two-hour store of one-second samples: span buttons, following and
 * pausing, unit-dependent captions and scaling, exports by direct call and through dialogs, line
 * breaks at data gaps, and accessible names. The fixture fills the store, then calls set_source
 * with the store and one trip event, shows the page at 1000 by 700, and refreshes at now_ms, in
 * that order. Every test therefore starts in following mode with the view ending at now_ms, and
 * the strips already have a size for wheel and mouse positions.
 */
#include "display/trends_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <vector>

#include "display/trend_strip.h"
#include "support/modal_driver.h"

namespace hxt {
namespace {

constexpr int64_t minute_ms = 60 * 1000;
constexpr int64_t hour_ms = 60 * minute_ms;
constexpr int64_t start_ms = 1'780'000'000'000;
// now_ms is the end of the sample data, two hours after start_ms. The first refresh uses it as the
// clock.
constexpr int64_t now_ms = start_ms + 2 * hour_ms;

class TrendsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two hours at one sample a second; current and voltage ramp, so a span's range shows.
    for (int64_t t = start_ms; t < now_ms; t += 1000) {
      // Integer division makes i rise by one each minute, so all 60 samples of the last minute
      // have i = 119. The one-minute span test relies on this for its bounds: maximum at least
      // 119, minimum above 100.
      const float i = static_cast<float>((t - start_ms) / minute_ms);
      // The fourth value is 0.3 times the first. The caption test relies on this with its 0.3 A
      // per percent when it compares strip maxima.
      store.append({t, {i, 2 * i, -i, i * 0.3f, 40 * i}});
    }
    events = {
        Event{start_ms + 30 * minute_ms, "DX-410", EventKind::Trip, true, "Ground Fault trip set"}};
    page.resize(1000, 700);
    page.set_source(store, events);
    page.show();
    page.refresh(now_ms);
  }

  // Looks a button up by object name; a missing one records a non-fatal failure and returns null.
  QAbstractButton* button(const char* name) {
    auto* b = page.findChild<QAbstractButton*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }

  TrendStore store;
  std::vector<Event> events;
  TrendsPage page;
};

TEST_F(TrendsPageTest, SpanButtonsShowThatMuchUpToNow) {
  struct Case {
    const char* name;
    TrendSpan span;
    int64_t length_ms;
  };
  const Case cases[] = {
      {"trends_span_1min", TrendSpan::OneMinute, minute_ms},
      {"trends_span_10min", TrendSpan::TenMinutes, 10 * minute_ms},
      {"trends_span_1h", TrendSpan::OneHour, hour_ms},
      {"trends_span_8h", TrendSpan::EightHours, 8 * hour_ms},
      {"trends_span_24h", TrendSpan::Day, 24 * hour_ms},
  };
  // The five cases click five different span buttons, so span_chosen must fire exactly five times.
  QSignalSpy chosen(&page, &TrendsPage::span_chosen);
  for (const Case& c : cases) {
    button(c.name)->click();
    EXPECT_EQ(page.span(), c.span) << c.name;
    EXPECT_TRUE(button(c.name)->isChecked()) << c.name;
    EXPECT_EQ(page.view_to(), now_ms) << c.name;
    EXPECT_EQ(page.view_to() - page.view_from(), c.length_ms) << c.name;
    // max_points caps the drawn points for every span, including 24 hours over the two-hour store.
    EXPECT_LE(page.shown().points.size(), TrendsPage::max_points);
  }
  EXPECT_EQ(chosen.count(), 5);

  // All reaches back at least to the oldest stored bucket and forward at least to the last refresh
  // time.
  button("trends_span_all")->click();
  EXPECT_LE(page.view_from(), store.oldest_time());
  EXPECT_GE(page.view_to(), now_ms);

  // One minute of ramp: the current strip's axis spans the last minute's values only.
  button("trends_span_1min")->click();
  // A width of 0 means raw samples at one per second, so one minute gives exactly 60 points.
  EXPECT_EQ(page.shown().width_ms, 0);  // raw samples
  EXPECT_EQ(page.shown().points.size(), 60u);
  EXPECT_GE(page.strip(0)->value_max(), 119.0);
  EXPECT_GT(page.strip(0)->value_min(), 100.0);
}

TEST_F(TrendsPageTest, FollowsUntilTheUserZoomsAndLiveBringsItBack) {
  QAbstractButton* live = button("trends_live_B");
  EXPECT_TRUE(page.following());
  EXPECT_FALSE(live->isEnabled());
  page.refresh(now_ms + 5000);
  EXPECT_EQ(page.view_to(), now_ms + 5000);

  QSignalSpy following(&page, &TrendsPage::following_changed);
  TrendStrip* strip = page.findChild<TrendStrip*>(QStringLiteral("trends_current_chart"));
  const QPointF middle(strip->width() / 2.0, strip->height() / 2.0);
  // An upward angle delta of 120 is one wheel notch. It is sent to the viewport, where the strip
  // takes its mouse input.
  QWheelEvent wheel(middle, strip->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(strip->viewport(), &wheel);
  // One wheel step leaves following mode, emits following_changed once and enables Live.
  EXPECT_FALSE(page.following());
  EXPECT_EQ(following.count(), 1);
  EXPECT_TRUE(live->isEnabled());
  EXPECT_LT(page.view_to() - page.view_from(), 10 * minute_ms);  // zoomed in
  const int64_t zoomed_to = page.view_to();
  // While the user's view is in use, a refresh with newer data must leave view_to where the zoom
  // put it.
  page.refresh(now_ms + 10'000);  // new data does not move a view the user chose
  EXPECT_EQ(page.view_to(), zoomed_to);

  // A drag to the right shows older data.
  const int64_t before = page.view_from();
  // Dragging 200 pixels to the right moves view_from earlier, toward older data.
  QTest::mousePress(strip->viewport(), Qt::LeftButton, {}, middle.toPoint());
  QTest::mouseMove(strip->viewport(), middle.toPoint() + QPoint(200, 0));
  QTest::mouseRelease(strip->viewport(), Qt::LeftButton, {}, middle.toPoint() + QPoint(200, 0));
  EXPECT_LT(page.view_from(), before);

  // Live returns to following at the last refresh time, now_ms plus ten seconds, with a ten-minute
  // width rather than the zoomed width.
  live->click();
  EXPECT_TRUE(page.following());
  EXPECT_EQ(page.view_to(), now_ms + 10'000);
  EXPECT_EQ(page.view_to() - page.view_from(), 10 * minute_ms);
  EXPECT_EQ(following.count(), 2);
}

TEST_F(TrendsPageTest, PauseFreezesTheViewUntilLive) {
  QSignalSpy paused(&page, &TrendsPage::paused_changed);
  // Pause keeps view_to fixed while refreshes arrive. Live then clears the pause, unchecks Pause
  // and catches up to the last refresh time.
  button("trends_pause_B")->click();
  EXPECT_TRUE(page.paused());
  EXPECT_TRUE(button("trends_live_B")->isEnabled());
  const int64_t frozen = page.view_to();
  page.refresh(now_ms + 60'000);
  EXPECT_EQ(page.view_to(), frozen);
  EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("trends_state_L"))
                  ->text()
                  .startsWith(QStringLiteral("Paused")));

  button("trends_live_B")->click();
  EXPECT_FALSE(page.paused());
  EXPECT_FALSE(button("trends_pause_B")->isChecked());
  EXPECT_EQ(page.view_to(), now_ms + 60'000);
  EXPECT_EQ(paused.count(), 2);
}

TEST_F(TrendsPageTest, CaptionsAndScaleFollowTheUnitAndTheChosenParameters) {
  button("trends_span_1min")->click();
  EXPECT_EQ(page.captions()[0], "NGR Current (% FS)");
  EXPECT_EQ(page.captions()[1], "NGR Voltage (% Setting)");
  EXPECT_EQ(page.captions()[2], "Resistance Change (ohms)");
  const double percent_max = page.strip(0)->value_max();

  // As the captions below show, the second flag switches current to amperes, the third switches
  // voltage to volts, and a first value of 2 changes NGR to NER.
  page.set_units({2, true, false});  // DX-410AU with a CT chosen, no voltage
  EXPECT_EQ(page.captions()[0], "NER Current (A)");
  EXPECT_EQ(page.captions()[1], "NER Voltage (% Setting)");
  // With current in amperes the values are smaller, so the strip's maximum must drop below half
  // the percent maximum.
  EXPECT_LT(page.strip(0)->value_max(), percent_max * 0.5);  // amperes: 0.3 A per percent
  page.set_units({1, false, true});
  EXPECT_EQ(page.captions()[1], "NGR Voltage (V)");
}

TEST_F(TrendsPageTest, ExportsWriteRealFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  button("trends_span_10min")->click();

  const QString png = dir.filePath(QStringLiteral("view.png"));
  // Each export returns an empty string on success and an error message otherwise. Each file is
  // then read back to check its real content.
  EXPECT_EQ(page.export_png(png), QString());
  QImage image(png);
  EXPECT_FALSE(image.isNull());
  EXPECT_GT(image.width(), 500);

  const QString svg = dir.filePath(QStringLiteral("view.svg"));
  EXPECT_EQ(page.export_svg(svg), QString());
  QFile svg_file(svg);
  ASSERT_TRUE(svg_file.open(QIODevice::ReadOnly));
  const QByteArray svg_text = svg_file.readAll();
  EXPECT_TRUE(svg_text.contains("<svg"));
  EXPECT_TRUE(svg_text.contains("HXT-8120 trends"));

  const QString csv = dir.filePath(QStringLiteral("view.csv"));
  EXPECT_EQ(page.export_csv(csv), QString());
  QFile csv_file(csv);
  ASSERT_TRUE(csv_file.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList lines = QString::fromUtf8(csv_file.readAll()).split('\n', Qt::SkipEmptyParts);
  // The CSV holds one header line plus one line per shown point. Empty lines are skipped, so a
  // trailing newline does not add to the count.
  ASSERT_EQ(static_cast<std::size_t>(lines.size()), page.shown().points.size() + 1);
  EXPECT_EQ(lines[0],
            "Time,NGR Current (% FS) min,NGR Current (% FS) max,NGR Voltage (% Setting) min,"
            "NGR Voltage (% Setting) max,Resistance Change (ohms) min,"
            "Resistance Change (ohms) max");
  const TrendPoint& last = page.shown().points.back();
  const QStringList fields = lines.back().split(',');
  // Time plus a min and max for each of three parameters gives seven fields. Field 2 is the
  // current maximum and field 5 is the resistance minimum.
  ASSERT_EQ(fields.size(), 7);
  EXPECT_EQ(fields[2].toDouble(), last.max[0]);
  EXPECT_EQ(fields[5].toDouble(), last.min[2]);

  const QString nowhere = dir.filePath(QStringLiteral("missing/view.csv"));
  // Writing into a missing directory fails for all three formats, and the CSV message names the
  // path it tried.
  EXPECT_TRUE(page.export_csv(nowhere).contains(nowhere));
  EXPECT_FALSE(page.export_png(nowhere).isEmpty());
  EXPECT_FALSE(page.export_svg(dir.filePath(QStringLiteral("missing/view.svg"))).isEmpty());
}

TEST_F(TrendsPageTest, TheExportButtonsAskForAFileAndWriteIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("chosen"));
  // The handler is registered before the click that opens the dialog. The chosen path has no
  // extension, and the assertion shows that the page adds ".csv".
  test::on_modal(test::named(QStringLiteral("trends_export_dialog")), [&path](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
  });
  button("trends_csv_B")->click();
  EXPECT_TRUE(QFile::exists(path + QStringLiteral(".csv")));

  // A failure is shown, not swallowed.
  const QString bad = dir.filePath(QStringLiteral("missing/chosen.png"));
  // Two handlers are queued for the PNG click. The file dialog picks a path in a missing
  // directory, then the error box is read and accepted.
  test::on_modal(test::named(QStringLiteral("trends_export_dialog")), [&bad](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    dialog->selectFile(bad);
    static_cast<QDialog*>(dialog)->accept();
  });
  QString shown;
  test::on_modal(test::named(QStringLiteral("trends_export_error")), [&shown](QWidget* w) {
    shown = qobject_cast<QMessageBox*>(w)->text();
    qobject_cast<QDialog*>(w)->accept();
  });
  button("trends_png_B")->click();
  EXPECT_TRUE(shown.contains(bad)) << shown.toStdString();
}

// The link went for five minutes in the middle of the last ten: the strips draw two pieces of
// line, no point of either inside the gap, at raw resolution and in buckets alike.
TEST(TrendStripGaps, TheLinesBreakWhereThereIsNoData) {
  TrendStore store;
  const int64_t gap_from = now_ms - 6 * minute_ms;
  const int64_t gap_to = now_ms - minute_ms;
  for (int64_t t = now_ms - 10 * minute_ms; t < now_ms; t += 1000) {
    // mark_gap is called at the first missing second, before the samples for that second are
    // skipped. The store therefore records the break, not just five minutes without samples.
    if (t == gap_from) store.mark_gap(t);
    if (t >= gap_from && t < gap_to) continue;
    store.append({t, {10, 20, 30}});
  }
  const std::vector<Event> no_events;
  TrendsPage page;
  page.resize(1000, 700);
  page.set_source(store, no_events);
  page.show();
  // Ten minutes draws raw samples and eight hours draws buckets, so both resolutions are checked
  // against the same gap.
  for (TrendSpan span : {TrendSpan::TenMinutes, TrendSpan::EightHours}) {
    page.set_span(span);
    page.refresh(now_ms);
    for (std::size_t strip = 0; strip < 3; ++strip) {
      const std::vector<QList<QPointF>> pieces = page.strip(strip)->segments();
      ASSERT_EQ(pieces.size(), 2u) << "strip " << strip << " width " << page.shown().width_ms;
      int drawn = 0;
      for (const QList<QPointF>& piece : pieces) {
        ASSERT_FALSE(piece.isEmpty());
        drawn += static_cast<int>(piece.size());
      }
      // The pieces together must hold every point the strip reports as drawn, with none lost or
      // duplicated.
      EXPECT_EQ(drawn, page.strip(strip)->drawn_points());
      // A bucket is drawn across its width: the first piece may reach into the gap by less
      // than one bucket, the second starts at the first bucket after it.
      const double slack = static_cast<double>(page.shown().width_ms);
      EXPECT_LE(pieces[0].last().x(), static_cast<double>(gap_from) + slack);
      EXPECT_GE(pieces[1].first().x(), static_cast<double>(gap_to) - slack);
      // Even with slack on both sides, the five-minute gap must leave the pieces more than three
      // minutes apart.
      EXPECT_GT(pieces[1].first().x() - pieces[0].last().x(), 3.0 * minute_ms);
    }
  }
  // A span after the gap is one piece again; the second piece is not left behind.
  page.show_range(gap_to, now_ms);
  EXPECT_EQ(page.strip(0)->segments().size(), 1u);
}

TEST_F(TrendsPageTest, EveryControlHasAnAccessibleName) {
  const auto buttons = page.findChildren<QAbstractButton*>();
  EXPECT_GE(buttons.size(), 11);
  // Every button found, not just the named ones above, must have a non-empty accessible name.
  for (QAbstractButton* b : buttons) {
    EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
  }
}

}  // namespace
}  // namespace hxt
