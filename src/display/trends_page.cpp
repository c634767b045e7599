/*
 * Builds the Trends page: a toolbar, three TrendStrip charts stacked in one column, and a state
 * label, with toolbar clicks and strip gestures routed into a TrendWindow that decides which time
 * range is drawn. Every drawing goes through draw(), which stores the range in the window, asks
 * the store for at most max_points points, keeps the events that fall inside the range, hands both
 * to each strip, then updates the toolbar and label. While following, the range ends at the wall
 * clock last passed to refresh(). Exports reuse what was drawn: PNG and SVG render the charts
 * widget, and CSV writes shown_ with the same captions and channels as the strips.
 */
#include "display/trends_page.h"

#include <QFileDialog>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QShowEvent>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "display/page_rows.h"
#include "display/qt_text.h"
#include "display/trend_strip.h"
#include "events/events_file.h"

namespace hxt {

namespace {

// The Main page's caption of a row, for the unit; the asterisk marks the Main page's need for
// system parameters and means nothing on a strip.
QString main_caption(std::string_view row_name, int unit_variant) {
  // Returns an empty caption when no Main page row has this name.
  for (const PageRow& row : main_rows()) {
    if (row.name != row_name) continue;
    QString caption = qt_text(caption_for_variant(row, unit_variant));
    // Only one leading asterisk is removed; the rest of the caption is kept as the Main page has
    // it.
    if (caption.startsWith(QLatin1Char('*'))) caption.remove(0, 1);
    return caption;
  }
  return {};
}

// NaN becomes an empty field, so a gap in the data leaves an empty CSV cell. Seven significant
// digits trim the float's widened value: 0.1f becomes 0.100000001490116 as a double and prints as
// "0.1".
QString csv_number(float value) {
  return std::isnan(value) ? QString() : QString::number(static_cast<double>(value), 'g', 7);
}

}  // namespace

TrendsPage::TrendsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Trends_Panel"));
  setAccessibleName(QStringLiteral("Trends"));

  toolbar_ = new TrendsToolbar(this);
  toolbar_->setObjectName(QStringLiteral("trends_toolbar"));

  charts_ = new QWidget(this);
  charts_->setObjectName(QStringLiteral("trends_charts"));
  auto* chart_layout = new QVBoxLayout(charts_);
  chart_layout->setContentsMargins(0, 0, 0, 0);
  chart_layout->setSpacing(0);
  // The order must match captions() and channel(): index 0 is current, 1 voltage, 2 resistance
  // change.
  const char* strip_names[] = {"trends_current_chart", "trends_voltage_chart",
                               "trends_change_chart"};
  for (std::size_t i = 0; i < strips_.size(); ++i) {
    strips_[i] = new TrendStrip(charts_);
    strips_[i]->setObjectName(QLatin1String(strip_names[i]));
    // Only the last, bottom strip draws time labels; the strips above share the same time axis.
    strips_[i]->set_time_labels_visible(i + 1 == strips_.size());
    chart_layout->addWidget(strips_[i], 1);
    // A wheel or drag on any strip moves the one shared window, so all three strips always show
    // the same range.
    connect(strips_[i], &TrendStrip::zoom_requested, this, &TrendsPage::zoom);
    connect(strips_[i], &TrendStrip::pan_requested, this, &TrendsPage::pan);
  }

  state_label_ = new QLabel(this);
  state_label_->setObjectName(QStringLiteral("trends_state_L"));
  state_label_->setAccessibleName(QStringLiteral("Trends view state"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(toolbar_);
  layout->addWidget(charts_, 1);
  layout->addWidget(state_label_);

  connect(toolbar_, &TrendsToolbar::span_clicked, this, &TrendsPage::set_span);
  connect(toolbar_, &TrendsToolbar::live_clicked, this, &TrendsPage::go_live);
  connect(toolbar_, &TrendsToolbar::pause_toggled, this, &TrendsPage::set_paused);
  connect(toolbar_, &TrendsToolbar::export_requested, this, &TrendsPage::export_requested);
  // The toolbar's request is re-emitted as this page's signal, and the page handles that signal
  // itself, so outside listeners see each request and the dialog still opens.
  connect(this, &TrendsPage::export_requested, this, &TrendsPage::choose_export_file);

  // set_units ends in redraw(), so the strips get captions and an empty view before any source is
  // set.
  set_colors(scheme_);
  update_buttons();
  set_units(units_);
}

TrendsPage::~TrendsPage() = default;

void TrendsPage::set_source(const TrendStore& store, const std::vector<Event>& events) {
  // Only addresses are kept; each later draw reads the store and the event list as they are at
  // that moment.
  store_ = &store;
  events_ = &events;
  redraw();
}

void TrendsPage::set_units(const TrendUnits& units) {
  units_ = units;
  redraw();
}

void TrendsPage::set_colors(const ColorScheme& scheme) {
  scheme_ = scheme;
  // The line colors are fixed per strip index; only the alarm background comes from the scheme.
  const QColor marker(110, 110, 110);
  strips_[0]->set_colors(QColor(0, 90, 200), scheme.alarm_background, marker);
  strips_[1]->set_colors(QColor(0, 130, 60), scheme.alarm_background, marker);
  strips_[2]->set_colors(QColor(140, 60, 170), scheme.alarm_background, marker);
}

std::array<QString, 3> TrendsPage::captions() const {
  // Which Main page row gives the caption follows the same unit flags that channel() uses, so a
  // strip's caption and its data always agree.
  const int v = units_.unit_variant;
  return {main_caption(units_.current_in_amps ? "main_current" : "main_ngrcurrent", v),
          main_caption(units_.voltage_in_volts ? "main_voltage" : "main_ngrvoltage", v),
          main_caption("main_ngrchange", v)};
}

// Maps a strip index to the channel index used in a point's min and max arrays; any index above 1
// gets the change channel.
std::size_t TrendsPage::channel(std::size_t strip) const {
  switch (strip) {
    case 0:
      return static_cast<std::size_t>(units_.current_in_amps ? TrendChannel::CurrentAmps
                                                             : TrendChannel::CurrentPercent);
    case 1:
      return static_cast<std::size_t>(units_.voltage_in_volts ? TrendChannel::VoltageVolts
                                                              : TrendChannel::VoltagePercent);
    default:
      return static_cast<std::size_t>(TrendChannel::ChangeOhms);
  }
}

void TrendsPage::refresh(int64_t now_ms) {
  // The clock is recorded even when nothing is drawn, so a later redraw (on show or on go_live)
  // ends at the newest time heard.
  window_.last_now_ms = now_ms;
  if (!window_.live() || !isVisible()) return;
  draw(now_ms - window_.span_ms(store_), now_ms);
}

void TrendsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Live refreshes are skipped while hidden; catch up on being shown.
  redraw();
}

void TrendsPage::redraw() {
  if (!window_.live()) {
    draw(window_.range.from_ms, window_.range.to_ms);
    return;
  }
  int64_t now = window_.last_now_ms;
  // Before the first refresh last_now_ms is still 0, so the newest stored sample time is used
  // instead. With a ten-minute span and newest sample at T, the drawn range is [T - 600000, T].
  if (now == 0 && store_ != nullptr && !store_->empty()) now = store_->newest_time();
  draw(now - window_.span_ms(store_), now);
}

void TrendsPage::set_span(TrendSpan span) {
  window_.span = span;
  if (window_.live()) {
    redraw();
  } else {
    // Off live, the right edge of the current range stays put and only the width changes: a range
    // ending at 10,000,000 switched to 1 h becomes [6,400,000, 10,000,000]. For All, the end moves
    // out to the last clock if that is later, so All reaches the newest data.
    const int64_t end = span == TrendSpan::All ? std::max(window_.last_now_ms, window_.range.to_ms)
                                               : window_.range.to_ms;
    draw(end - window_.span_ms(store_), end);
  }
  update_buttons();
  // Emitted on every click, even when the span did not change.
  emit span_chosen(span);
}

void TrendsPage::go_live() {
  // Read before the flag is set, so following_changed is emitted only on a real change;
  // paused_changed is emitted before the redraw.
  const bool changed = !window_.following;
  window_.following = true;
  if (window_.paused) {
    window_.paused = false;
    emit paused_changed(false);
  }
  redraw();
  update_buttons();
  if (changed) emit following_changed(true);
}

void TrendsPage::set_paused(bool paused) {
  // A repeat of the current state does nothing and emits nothing.
  if (paused == window_.paused) return;
  window_.paused = paused;
  // Pausing leaves the drawn range as it is; unpausing redraws, which returns to the newest data
  // only if the page is still following.
  if (!paused) redraw();
  update_buttons();
  emit paused_changed(paused);
}

void TrendsPage::show_range(int64_t from_ms, int64_t to_ms) {
  // Following is turned off before drawing, so the toolbar and label shown by draw() already show
  // History.
  stop_following();
  // A hand-chosen range shorter than ten seconds is widened before it is drawn.
  const TimeRange range = TrendWindow::at_least_shortest(from_ms, to_ms);
  draw(range.from_ms, range.to_ms);
}

void TrendsPage::stop_following() {
  if (!window_.following) return;
  window_.following = false;
  update_buttons();
  emit following_changed(false);
}

void TrendsPage::zoom(int64_t anchor_ms, double factor) {
  // The zoom is taken around the range drawn last, which the window holds.
  const TimeRange range = window_.zoomed(anchor_ms, factor);
  show_range(range.from_ms, range.to_ms);
}

void TrendsPage::pan(int64_t delta_ms) {
  // Both ends move by the same amount, so the width is kept, unless it is under ten seconds and
  // show_range widens it.
  show_range(window_.range.from_ms + delta_ms, window_.range.to_ms + delta_ms);
}

void TrendsPage::update_buttons() {
  // The toolbar sets Pause without emitting a signal, so this cannot call set_paused again.
  toolbar_->show_window(window_);
  state_label_->setText(window_.state_text());
}

void TrendsPage::draw(int64_t from_ms, int64_t to_ms) {
  // set_range may adjust the requested ends, so everything below reads the range back from the
  // window instead of using the arguments.
  window_.set_range(from_ms, to_ms);
  const int64_t from = window_.range.from_ms;
  const int64_t to = window_.range.to_ms;
  // With no store the strips get an empty view and draw no points.
  shown_ = store_ != nullptr ? store_->query(from, to, max_points) : TrendView{};
  std::vector<Event> in_view;
  if (events_ != nullptr) {
    for (const Event& e : *events_) {
      // Both ends are inclusive; the same filtered copy is given to all three strips.
      if (e.time_ms >= from && e.time_ms <= to) in_view.push_back(e);
    }
  }
  const std::array<QString, 3> caps = captions();
  const QString format = window_.time_format();
  for (std::size_t i = 0; i < strips_.size(); ++i) {
    strips_[i]->set_events(in_view);
    strips_[i]->show_points(shown_, channel(i), from, to, caps[i], format);
  }
  // Called after every draw so the state label shows the range just drawn.
  update_buttons();
}

QString TrendsPage::export_png(const QString& path) {
  // The image is the charts widget at its current on-screen size, strips and labels as they are
  // shown.
  const QImage image = charts_->grab().toImage();
  QImageWriter writer(path, "png");
  if (!writer.write(image)) {
    return QStringLiteral("Cannot write the image %1: %2").arg(path, writer.errorString());
  }
  return {};
}

QString TrendsPage::export_svg(const QString& path) {
  QSvgGenerator generator;
  generator.setFileName(path);
  // Size and view box both use widget pixels, so one SVG unit is one pixel of the widget.
  generator.setSize(charts_->size());
  generator.setViewBox(QRect(QPoint(0, 0), charts_->size()));
  generator.setTitle(QStringLiteral("HXT-8120 trends"));
  // The description holds the state label text, so the file records the mode and range it was
  // taken from.
  generator.setDescription(state_label_->text());
  QPainter painter;
  // begin() fails when the generator cannot open the file.
  if (!painter.begin(&generator)) {
    return QStringLiteral("Cannot write the drawing %1.").arg(path);
  }
  charts_->render(&painter);
  if (!painter.end()) return QStringLiteral("Cannot write the drawing %1.").arg(path);
  return {};
}

QString TrendsPage::export_csv(const QString& path) const {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
  // export leaves any existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
  }
  const std::array<QString, 3> caps = captions();
  QString text = QStringLiteral("Time");
  for (const QString& caption : caps) {
    // Each strip gives two columns: a caption X adds ",X min,X max", giving seven columns with
    // Time.
    text += QStringLiteral(",%1 min,%1 max").arg(caption);
  }
  text += QLatin1Char('\n');
  // Rows are the points last drawn (at most max_points), not everything in the store.
  for (const TrendPoint& p : shown_.points) {
    text += qt_text(format_event_time(p.time_ms));
    for (std::size_t i = 0; i < strips_.size(); ++i) {
      const std::size_t c = channel(i);
      // Strips are walked in index order here as in the header, so every value sits under its own
      // caption.
      text += QLatin1Char(',') + csv_number(p.min[c]) + QLatin1Char(',') + csv_number(p.max[c]);
    }
    text += QLatin1Char('\n');
  }
  // The whole text is built in memory and written once; a write failure shows up when commit()
  // fails.
  file.write(text.toUtf8());
  if (!file.commit()) return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
  return {};
}

void TrendsPage::choose_export_file(ExportFormat format) {
  QFileDialog dialog(this, QStringLiteral("Export Trends"));
  dialog.setObjectName(QStringLiteral("trends_export_dialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A Qt dialog instead of the native one, so the widget exists and carries the object name set
  // above.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  switch (format) {
    case ExportFormat::Png:
      dialog.setNameFilter(QStringLiteral("PNG image (*.png)"));
      dialog.setDefaultSuffix(QStringLiteral("png"));
      break;
    case ExportFormat::Svg:
      dialog.setNameFilter(QStringLiteral("SVG drawing (*.svg)"));
      dialog.setDefaultSuffix(QStringLiteral("svg"));
      break;
    case ExportFormat::Csv:
      dialog.setNameFilter(QStringLiteral("CSV file (*.csv)"));
      dialog.setDefaultSuffix(QStringLiteral("csv"));
      break;
  }
  // Cancelling or choosing nothing ends the export without a message.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().constFirst();
  // Any format that is not PNG or SVG is written as CSV.
  const QString error = format == ExportFormat::Png   ? export_png(path)
                        : format == ExportFormat::Svg ? export_svg(path)
                                                      : export_csv(path);
  if (error.isEmpty()) return;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Export Trends"), error, QMessageBox::Ok,
                  this);
  box.setObjectName(QStringLiteral("trends_export_error"));
  box.exec();
}

}  // namespace hxt
