#include "app/trends_window.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "display/colors.h"
#include "display/event_list.h"
#include "display/trends_page.h"
#include "events/datalog_reader.h"
#include "monitor/trend_feed.h"

namespace hxt {

namespace {

constexpr int refresh_ms = 1000;
constexpr int64_t event_context_ms = 5 * 60 * 1000;

}  // namespace

struct TrendsWindow::PastData {
  TrendStore store;
  std::vector<Event> events;
};

TrendsWindow::~TrendsWindow() = default;

void TrendsWindow::build() {
  auto* splitter = new QSplitter(Qt::Vertical, this);
  trends_ = new TrendsPage(splitter);
  events_ = new EventList(splitter);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  resize(1000, 760);
  connect(events_, &EventList::event_activated, trends_, [this](int64_t t) {
    trends_->show_range(t - event_context_ms, t + event_context_ms);
  });
}

TrendsWindow::TrendsWindow(TrendFeed& feed, const WorkingSettings& settings,
                           QWidget* alert_owner)
    : QWidget(nullptr, Qt::Window), settings_(&settings) {
  setObjectName(QStringLiteral("TrendsWindow"));
  setWindowTitle(tr("HXT-8120: Trends and Events"));
  build();
  TrendRecorder& recorder = feed.recorder();
  trends_->set_source(recorder.store(), recorder.events());
  events_->set_events(recorder.events());
  recorder.set_on_events([this, alert_owner](std::span<const Event> added) {
    events_->append_events(added);
    for (const Event& e : added) {
      if (reports_new_trip(e)) QApplication::alert(alert_owner);
    }
  });
  refresh_.setInterval(refresh_ms);
  connect(&refresh_, &QTimer::timeout, this,
          [this] { trends_->refresh(TrendRecorder::wall_clock_ms()); });
  refresh_.start();
}

TrendsWindow::TrendsWindow(std::unique_ptr<PastData> past)
    : QWidget(nullptr, Qt::Window), past_(std::move(past)) {
  setObjectName(QStringLiteral("DatalogTrendsWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  build();
  trends_->set_source(past_->store, past_->events);
  events_->set_events(past_->events);
  trends_->set_span(TrendSpan::All);
}

TrendsWindow* TrendsWindow::open_datalogs(const QStringList& paths, QWidget* owner) {
  std::vector<std::string> files;
  int year = QDate::currentDate().year();
  for (const QString& path : paths) {
    files.push_back(QFile::encodeName(path).toStdString());
    // The file name holds the day; the year comes from when the first file was written.
    if (files.size() == 1) year = file_modification_year(files.front()).value_or(year);
  }
  DatalogLoad load = read_datalog_files(files, year);
  QStringList problems;
  for (const DatalogFileReport& file : load.files) {
    const QString name = QString::fromStdString(file.path);
    if (!file.error.empty()) {
      problems << tr("%1: %2").arg(name, QString::fromStdString(file.error));
    } else if (file.damaged_lines > 0) {
      problems << tr("%1: %2 damaged lines skipped, the first at line %3")
                      .arg(name)
                      .arg(file.damaged_lines)
                      .arg(file.first_damaged_line);
    }
  }
  if (!problems.isEmpty()) {
    QMessageBox::warning(owner, tr("Open Datalog"), problems.join('\n'));
  }
  if (load.samples.empty() && load.events.empty()) return nullptr;
  auto past = std::make_unique<PastData>();
  for (const TrendSample& sample : load.samples) past->store.append(sample);
  past->events = std::move(load.events);
  auto* window = new TrendsWindow(std::move(past));
  window->setWindowTitle(tr("HXT-8120: %1").arg(QFileInfo(paths.front()).fileName()));
  window->show();
  return window;
}

void TrendsWindow::update_units(int unit_variant) {
  if (settings_ == nullptr) return;
  trends_->set_units({unit_variant, settings_->ct_selected, settings_->voltage_selected});
}

void TrendsWindow::set_colors(const ColorScheme& scheme) {
  trends_->set_colors(scheme);
  events_->set_colors(scheme);
}

}  // namespace hxt
