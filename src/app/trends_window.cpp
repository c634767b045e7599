#include "app/trends_window.h"

#include <QApplication>
#include <QSplitter>
#include <QVBoxLayout>

#include "display/colors.h"
#include "display/event_list.h"
#include "display/trends_page.h"
#include "monitor/trend_feed.h"

namespace hxt {

namespace {

constexpr int refresh_ms = 1000;
constexpr int64_t event_context_ms = 5 * 60 * 1000;

}  // namespace

TrendsWindow::TrendsWindow(TrendFeed& feed, const WorkingSettings& settings, QWidget* alert_owner)
    : QWidget(nullptr, Qt::Window), feed_(feed), settings_(settings) {
  setObjectName(QStringLiteral("TrendsWindow"));
  setWindowTitle(tr("HXT-8120: Trends and Events"));
  auto* splitter = new QSplitter(Qt::Vertical, this);
  trends_ = new TrendsPage(splitter);
  events_ = new EventList(splitter);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  resize(1000, 760);

  TrendRecorder& recorder = feed_.recorder();
  trends_->set_source(recorder.store(), recorder.events());
  events_->set_events(recorder.events());
  recorder.set_on_events([this, alert_owner](std::span<const Event> added) {
    events_->append_events(added);
    for (const Event& e : added) {
      if (reports_new_trip(e)) QApplication::alert(alert_owner);
    }
  });
  connect(events_, &EventList::event_activated, trends_,
          [this](int64_t t) { trends_->show_range(t - event_context_ms, t + event_context_ms); });
  refresh_.setInterval(refresh_ms);
  connect(&refresh_, &QTimer::timeout, this,
          [this] { trends_->refresh(TrendRecorder::wall_clock_ms()); });
  refresh_.start();
}

void TrendsWindow::update_units(int unit_variant) {
  trends_->set_units({unit_variant, settings_.ct_selected, settings_.voltage_selected});
}

void TrendsWindow::set_colors(const ColorScheme& scheme) {
  trends_->set_colors(scheme);
  events_->set_colors(scheme);
}

}  // namespace hxt
