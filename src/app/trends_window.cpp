/*
 * Opens past datalog files in a top-level window of their own. open_datalogs reads the files and
 * reports unreadable files and skipped damaged lines in one warning. If anything was read, it
 * builds the trend store and event list that the window's panel shows. The window holds that data
 * and deletes itself when closed.
 */
#include "app/trends_window.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "display/event_list.h"
#include "display/trends_page.h"
#include "display/trends_panel.h"
#include "events/datalog_reader.h"

namespace hxt {

struct TrendsWindow::PastData {
  TrendStore store;
  std::vector<Event> events;
};

TrendsWindow::~TrendsWindow() = default;

TrendsWindow::TrendsWindow(std::unique_ptr<PastData> past)
    : QWidget(nullptr, Qt::Window), past_(std::move(past)) {
  setObjectName(QStringLiteral("DatalogTrendsWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  panel_ = new TrendsPanel(this);
  // This window has no page to return to, so the Return button is hidden.
  panel_->Return_Button->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel_);
  resize(1000, 760);
  panel_->Trends->set_source(past_->store, past_->events);
  panel_->Events->set_events(past_->events);
  // Past data is shown over its whole span.
  panel_->Trends->set_span(TrendSpan::All);
}

TrendsPage* TrendsWindow::trends() const {
  return panel_->Trends;
}

EventList* TrendsWindow::events() const {
  return panel_->Events;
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
  // When nothing was read there is no window, and the warning above has already been shown.
  if (load.samples.empty() && load.events.empty()) return nullptr;
  auto past = std::make_unique<PastData>();
  fill_trend_store(load, past->store);
  past->events = std::move(load.events);
  auto* window = new TrendsWindow(std::move(past));
  window->setWindowTitle(tr("HXT-8120: %1").arg(QFileInfo(paths.front()).fileName()));
  window->show();
  return window;
}

}  // namespace hxt
