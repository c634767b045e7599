/*
 * Builds the Trends button row from two constant tables, one for the spans and one for the
 * exports. The span buttons sit in an exclusive QButtonGroup whose ids are the TrendSpan values,
 * so a click becomes span_clicked and show_window can find the button to check from a span. Live,
 * Pause and the export buttons only turn clicks into signals; show_window writes the page's state
 * back into the buttons without emitting Pause's signal.
 */
#include "display/trends_toolbar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <array>

namespace hxt {

namespace {

// The button text, its object name, and an accessible name that also serves as the tool tip.
struct ToolButton {
  const char* text;
  const char* name;
  const char* accessible;
};

// Buttons appear left to right in table order; the span value becomes the button's id.
constexpr std::array<std::pair<TrendSpan, ToolButton>, 6> span_buttons = {{
    {TrendSpan::OneMinute, {"1 min", "trends_span_1min", "Show the last minute"}},
    {TrendSpan::TenMinutes, {"10 min", "trends_span_10min", "Show the last 10 minutes"}},
    {TrendSpan::OneHour, {"1 h", "trends_span_1h", "Show the last hour"}},
    {TrendSpan::EightHours, {"8 h", "trends_span_8h", "Show the last 8 hours"}},
    {TrendSpan::Day, {"24 h", "trends_span_24h", "Show the last 24 hours"}},
    {TrendSpan::All, {"All", "trends_span_all", "Show all data"}},
}};

constexpr std::array<std::pair<ExportFormat, ToolButton>, 3> export_buttons = {{
    {ExportFormat::Png, {"PNG...", "trends_png_B", "Export the view as a PNG image"}},
    {ExportFormat::Svg, {"SVG...", "trends_svg_B", "Export the view as an SVG drawing"}},
    {ExportFormat::Csv, {"CSV...", "trends_csv_B", "Export the shown samples as CSV"}},
}};

QPushButton* make_button(const ToolButton& b, QWidget* parent) {
  auto* button = new QPushButton(QString::fromLatin1(b.text), parent);
  button->setObjectName(QLatin1String(b.name));
  button->setAccessibleName(QString::fromLatin1(b.accessible));
  button->setToolTip(QString::fromLatin1(b.accessible));
  return button;
}

}  // namespace

TrendsToolbar::TrendsToolbar(QWidget* parent) : QWidget(parent) {
  auto* tools = new QHBoxLayout(this);
  // Laid out as part of the page's own column.
  tools->setContentsMargins(0, 0, 0, 0);
  span_buttons_ = new QButtonGroup(this);
  // Exclusive, so checking one span button unchecks the one checked before.
  span_buttons_->setExclusive(true);
  for (const auto& [span, b] : span_buttons) {
    QPushButton* button = make_button(b, this);
    button->setCheckable(true);
    span_buttons_->addButton(button, static_cast<int>(span));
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
  for (const auto& [format, b] : export_buttons) {
    QPushButton* button = make_button(b, this);
    // The format is copied into the lambda, so each button emits its own format.
    connect(button, &QPushButton::clicked, this, [this, f = format] { emit export_requested(f); });
    tools->addWidget(button);
  }

  // idClicked fires only on a user click, not on setChecked, so show_window checking a span sends
  // no span_clicked.
  connect(span_buttons_, &QButtonGroup::idClicked, this,
          [this](int id) { emit span_clicked(static_cast<TrendSpan>(id)); });
  connect(live_button_, &QPushButton::clicked, this, &TrendsToolbar::live_clicked);
  // toggled also fires on setChecked, which is why show_window blocks this button's signals while
  // setting it.
  connect(pause_button_, &QPushButton::toggled, this, &TrendsToolbar::pause_toggled);
}

void TrendsToolbar::show_window(const TrendWindow& window) {
  // The id is the span's value, as set when the button was added.
  if (QAbstractButton* b = span_buttons_->button(static_cast<int>(window.span))) {
    b->setChecked(true);
  }
  // Live can be clicked only while the view is not live.
  live_button_->setEnabled(!window.live());
  const QSignalBlocker block(pause_button_);
  pause_button_->setChecked(window.paused);
}

}  // namespace hxt
