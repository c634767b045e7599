#include "display/trends_page.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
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

constexpr int64_t minute_ms = 60 * 1000;
constexpr int64_t hour_ms = 60 * minute_ms;
constexpr int64_t shortest_span_ms = 10 * 1000;
constexpr int64_t longest_span_ms = 400 * 24 * hour_ms;

struct SpanButton {
  TrendSpan span;
  const char* text;
  const char* name;
  const char* accessible;
};

constexpr std::array<SpanButton, 6> span_buttons = {{
    {TrendSpan::OneMinute, "1 min", "trends_span_1min", "Show the last minute"},
    {TrendSpan::TenMinutes, "10 min", "trends_span_10min", "Show the last 10 minutes"},
    {TrendSpan::OneHour, "1 h", "trends_span_1h", "Show the last hour"},
    {TrendSpan::EightHours, "8 h", "trends_span_8h", "Show the last 8 hours"},
    {TrendSpan::Day, "24 h", "trends_span_24h", "Show the last 24 hours"},
    {TrendSpan::All, "All", "trends_span_all", "Show all data"},
}};

// The Main page's caption of a row, for the unit; the asterisk marks the Main page's need for
// system parameters and means nothing on a strip.
QString main_caption(std::string_view row_name, int unit_variant) {
  for (const PageRow& row : main_rows()) {
    if (row.name != row_name) continue;
    QString caption = qt_text(caption_for_variant(row, unit_variant));
    if (caption.startsWith(QLatin1Char('*'))) caption.remove(0, 1);
    return caption;
  }
  return {};
}

QString time_format_for(int64_t span_ms) {
  if (span_ms <= 2 * hour_ms) return QStringLiteral("HH:mm:ss");
  if (span_ms <= 36 * hour_ms) return QStringLiteral("HH:mm");
  return QStringLiteral("dd.MM. HH:mm");
}

QString csv_number(float value) {
  return std::isnan(value) ? QString() : QString::number(static_cast<double>(value), 'g', 7);
}

}  // namespace

TrendsPage::TrendsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Trends_Panel"));
  setAccessibleName(QStringLiteral("Trends"));

  auto* tools = new QHBoxLayout;
  span_buttons_ = new QButtonGroup(this);
  span_buttons_->setExclusive(true);
  for (const SpanButton& b : span_buttons) {
    auto* button = new QPushButton(QString::fromLatin1(b.text), this);
    button->setObjectName(QLatin1String(b.name));
    button->setAccessibleName(QString::fromLatin1(b.accessible));
    button->setToolTip(QString::fromLatin1(b.accessible));
    button->setCheckable(true);
    span_buttons_->addButton(button, static_cast<int>(b.span));
    tools->addWidget(button);
  }
  tools->addSpacing(12);
  live_button_ = new QPushButton(QStringLiteral("Live"), this);
  live_button_->setObjectName(QStringLiteral("trends_live_B"));
  live_button_->setAccessibleName(QStringLiteral("Follow live data"));
  live_button_->setToolTip(QStringLiteral("Follow the newest data again"));
  pause_button_ = new QPushButton(QStringLiteral("Pause"), this);
  pause_button_->setObjectName(QStringLiteral("trends_pause_B"));
  pause_button_->setAccessibleName(QStringLiteral("Pause the trends"));
  pause_button_->setToolTip(QStringLiteral("Freeze the view while data keeps being recorded"));
  pause_button_->setCheckable(true);
  tools->addWidget(live_button_);
  tools->addWidget(pause_button_);
  tools->addStretch(1);
  struct ExportButton {
    ExportFormat format;
    const char* text;
    const char* name;
    const char* accessible;
  };
  const ExportButton exports[] = {
      {ExportFormat::Png, "PNG...", "trends_png_B", "Export the view as a PNG image"},
      {ExportFormat::Svg, "SVG...", "trends_svg_B", "Export the view as an SVG drawing"},
      {ExportFormat::Csv, "CSV...", "trends_csv_B", "Export the shown samples as CSV"},
  };
  for (const ExportButton& e : exports) {
    auto* button = new QPushButton(QString::fromLatin1(e.text), this);
    button->setObjectName(QLatin1String(e.name));
    button->setAccessibleName(QString::fromLatin1(e.accessible));
    button->setToolTip(QString::fromLatin1(e.accessible));
    const ExportFormat format = e.format;
    connect(button, &QPushButton::clicked, this, [this, format] { emit export_requested(format); });
    tools->addWidget(button);
  }

  charts_ = new QWidget(this);
  charts_->setObjectName(QStringLiteral("trends_charts"));
  auto* chart_layout = new QVBoxLayout(charts_);
  chart_layout->setContentsMargins(0, 0, 0, 0);
  chart_layout->setSpacing(0);
  const char* strip_names[] = {"trends_current_chart", "trends_voltage_chart",
                               "trends_change_chart"};
  for (std::size_t i = 0; i < strips_.size(); ++i) {
    strips_[i] = new TrendStrip(charts_);
    strips_[i]->setObjectName(QLatin1String(strip_names[i]));
    strips_[i]->set_time_labels_visible(i + 1 == strips_.size());
    chart_layout->addWidget(strips_[i], 1);
    connect(strips_[i], &TrendStrip::zoom_requested, this, &TrendsPage::zoom);
    connect(strips_[i], &TrendStrip::pan_requested, this, &TrendsPage::pan);
  }

  state_label_ = new QLabel(this);
  state_label_->setObjectName(QStringLiteral("trends_state_L"));
  state_label_->setAccessibleName(QStringLiteral("Trends view state"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(charts_, 1);
  layout->addWidget(state_label_);

  connect(span_buttons_, &QButtonGroup::idClicked, this,
          [this](int id) { set_span(static_cast<TrendSpan>(id)); });
  connect(live_button_, &QPushButton::clicked, this, &TrendsPage::go_live);
  connect(pause_button_, &QPushButton::toggled, this, &TrendsPage::set_paused);
  connect(this, &TrendsPage::export_requested, this, &TrendsPage::choose_export_file);

  set_colors(scheme_);
  update_buttons();
  set_units(units_);
}

TrendsPage::~TrendsPage() = default;

void TrendsPage::set_source(const TrendStore& store, const std::vector<Event>& events) {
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
  const QColor marker(110, 110, 110);
  strips_[0]->set_colors(QColor(0, 90, 200), scheme.alarm_background, marker);
  strips_[1]->set_colors(QColor(0, 130, 60), scheme.alarm_background, marker);
  strips_[2]->set_colors(QColor(140, 60, 170), scheme.alarm_background, marker);
}

std::array<QString, 3> TrendsPage::captions() const {
  const int v = units_.unit_variant;
  return {main_caption(units_.current_in_amps ? "main_current" : "main_ngrcurrent", v),
          main_caption(units_.voltage_in_volts ? "main_voltage" : "main_ngrvoltage", v),
          main_caption("main_ngrchange", v)};
}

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

int64_t TrendsPage::span_ms() const {
  switch (span_) {
    case TrendSpan::OneMinute:
      return minute_ms;
    case TrendSpan::TenMinutes:
      return 10 * minute_ms;
    case TrendSpan::OneHour:
      return hour_ms;
    case TrendSpan::EightHours:
      return 8 * hour_ms;
    case TrendSpan::Day:
      return 24 * hour_ms;
    case TrendSpan::All:
      break;
  }
  if (store_ == nullptr || store_->empty()) return 10 * minute_ms;
  return std::max(last_now_ms_, store_->newest_time()) - store_->oldest_time() + 1000;
}

void TrendsPage::refresh(int64_t now_ms) {
  last_now_ms_ = now_ms;
  if (paused_ || !following_ || !isVisible()) return;
  draw(now_ms - span_ms(), now_ms);
}

void TrendsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Live refreshes are skipped while hidden; catch up on being shown.
  redraw();
}

void TrendsPage::redraw() {
  if (paused_ || !following_) {
    draw(from_ms_, to_ms_);
    return;
  }
  int64_t now = last_now_ms_;
  if (now == 0 && store_ != nullptr && !store_->empty()) now = store_->newest_time();
  draw(now - span_ms(), now);
}

void TrendsPage::set_span(TrendSpan span) {
  span_ = span;
  if (following_ && !paused_) {
    redraw();
  } else {
    const int64_t end = span == TrendSpan::All ? std::max(last_now_ms_, to_ms_) : to_ms_;
    draw(end - span_ms(), end);
  }
  update_buttons();
  emit span_chosen(span);
}

void TrendsPage::go_live() {
  const bool changed = !following_;
  following_ = true;
  if (paused_) {
    paused_ = false;
    emit paused_changed(false);
  }
  redraw();
  update_buttons();
  if (changed) emit following_changed(true);
}

void TrendsPage::set_paused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (!paused_) redraw();
  update_buttons();
  emit paused_changed(paused_);
}

void TrendsPage::show_range(int64_t from_ms, int64_t to_ms) {
  stop_following();
  draw(from_ms, std::max(to_ms, from_ms + shortest_span_ms));
}

void TrendsPage::stop_following() {
  if (!following_) return;
  following_ = false;
  update_buttons();
  emit following_changed(false);
}

void TrendsPage::zoom(int64_t anchor_ms, double factor) {
  const double span = static_cast<double>(to_ms_ - from_ms_);
  const double wanted = std::clamp(span * factor, static_cast<double>(shortest_span_ms),
                                   static_cast<double>(longest_span_ms));
  const double share = span > 0 ? static_cast<double>(anchor_ms - from_ms_) / span : 1.0;
  const int64_t from = anchor_ms - static_cast<int64_t>(share * wanted);
  show_range(from, from + static_cast<int64_t>(wanted));
}

void TrendsPage::pan(int64_t delta_ms) {
  show_range(from_ms_ + delta_ms, to_ms_ + delta_ms);
}

void TrendsPage::update_buttons() {
  if (QAbstractButton* b = span_buttons_->button(static_cast<int>(span_))) b->setChecked(true);
  live_button_->setEnabled(!following_ || paused_);
  {
    const QSignalBlocker block(pause_button_);
    pause_button_->setChecked(paused_);
  }
  QString state = paused_      ? QStringLiteral("Paused")
                  : following_ ? QStringLiteral("Live")
                               : QStringLiteral("History");
  if (to_ms_ > from_ms_) {
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    state += QStringLiteral(": %1 to %2")
                 .arg(QDateTime::fromMSecsSinceEpoch(from_ms_).toString(format),
                      QDateTime::fromMSecsSinceEpoch(to_ms_).toString(format));
  }
  state_label_->setText(state);
}

void TrendsPage::draw(int64_t from_ms, int64_t to_ms) {
  from_ms_ = from_ms;
  to_ms_ = std::max(to_ms, from_ms + 1);
  shown_ = store_ != nullptr ? store_->query(from_ms_, to_ms_, max_points) : TrendView{};
  std::vector<Event> in_view;
  if (events_ != nullptr) {
    for (const Event& e : *events_) {
      if (e.time_ms >= from_ms_ && e.time_ms <= to_ms_) in_view.push_back(e);
    }
  }
  const std::array<QString, 3> caps = captions();
  const QString format = time_format_for(to_ms_ - from_ms_);
  for (std::size_t i = 0; i < strips_.size(); ++i) {
    strips_[i]->set_events(in_view);
    strips_[i]->show_points(shown_, channel(i), from_ms_, to_ms_, caps[i], format);
  }
  update_buttons();
}

QString TrendsPage::export_png(const QString& path) {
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
  generator.setSize(charts_->size());
  generator.setViewBox(QRect(QPoint(0, 0), charts_->size()));
  generator.setTitle(QStringLiteral("HXT-8120 trends"));
  generator.setDescription(state_label_->text());
  QPainter painter;
  if (!painter.begin(&generator)) {
    return QStringLiteral("Cannot write the drawing %1.").arg(path);
  }
  charts_->render(&painter);
  if (!painter.end()) return QStringLiteral("Cannot write the drawing %1.").arg(path);
  return {};
}

QString TrendsPage::export_csv(const QString& path) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
  }
  const std::array<QString, 3> caps = captions();
  QString text = QStringLiteral("Time");
  for (const QString& caption : caps) {
    text += QStringLiteral(",%1 min,%1 max").arg(caption);
  }
  text += QLatin1Char('\n');
  for (const TrendPoint& p : shown_.points) {
    text += qt_text(format_event_time(p.time_ms));
    for (std::size_t i = 0; i < strips_.size(); ++i) {
      const std::size_t c = channel(i);
      text += QLatin1Char(',') + csv_number(p.min[c]) + QLatin1Char(',') + csv_number(p.max[c]);
    }
    text += QLatin1Char('\n');
  }
  file.write(text.toUtf8());
  if (!file.commit()) return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
  return {};
}

void TrendsPage::choose_export_file(ExportFormat format) {
  QFileDialog dialog(this, QStringLiteral("Export Trends"));
  dialog.setObjectName(QStringLiteral("trends_export_dialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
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
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().constFirst();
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
