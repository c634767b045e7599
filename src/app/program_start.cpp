/*
 * Sets up everything a monitor program needs around its main window: the application object if
 * none exists, the resources and the message catalogue. On the first show_window it adds the
 * window's Trends page, trend feed, page switcher, trip notifier and Open Datalog item. The
 * recorder passes each batch of new events to the event list and the notifier, and a one-second
 * timer redraws the trends. Command-line requests and connect_to go through select_port, which
 * drives the port combo box.
 */
#include "app/program_start.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "app/app_resources.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/install_paths.h"
#include "app/main_form.h"
#include "app/page_switcher.h"
#include "app/product.h"
#include "app/trends_window.h"
#include "app/trip_notifier.h"
#include "display/event_list.h"
#include "display/main_page.h"
#include "display/port_choices.h"
#include "display/trends_page.h"
#include "display/trends_panel.h"
#include "link/message_catalogue.h"
#include "monitor/trend_feed.h"

namespace hxt {

ProgramStart::ProgramStart(int& argc, char** argv) {
  // An application object that already exists is used as is; only one made here is owned and
  // destroyed with this object.
  if (QCoreApplication::instance() == nullptr) {
    own_app_ = std::make_unique<HxtApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName(QString::fromLatin1(program_name));
  init_app_resources();
  QApplication::setWindowIcon(QIcon(QString::fromLatin1(app_icon_path)));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(product::desktop_id));
  bind_cport_domain(QFile::encodeName(install_paths().locale_dir).toStdString());
}

// The feed goes before the main window, whose link it listens to; the recorder it holds is
// the Trends page's source, so the window's pages go first of all.
ProgramStart::~ProgramStart() {
  // The callback captures this and reaches trends_ and notifier_, which go with the window on the
  // next line, so it is cleared first.
  if (trend_feed_) trend_feed_->recorder().set_on_events({});
  window_.reset();
  trend_feed_.reset();
}

TMainForm& ProgramStart::show_window() {
  if (!window_) {
    window_ = std::make_unique<TMainForm>();
    add_trends();
  }
  window_->show();
  return *window_;
}

namespace {

constexpr int trends_refresh_ms = 1000;

}  // namespace

void ProgramStart::add_trends() {
  TMainForm& window = *window_;
  trend_feed_ = std::make_unique<TrendFeed>(window.link_monitor(), window.working_settings());
  TrendRecorder& recorder = trend_feed_->recorder();
  // Parented to the window's client area, as PageSwitcher requires, so the window deletes it.
  trends_ = new TrendsPanel(window.Client_P);
  trends_->set_colors(window.colors());
  trends_->Trends->set_source(recorder.store(), recorder.events());
  trends_->Events->set_events(recorder.events());
  pages_ = new PageSwitcher(window, *trends_);
  notifier_ = new TripNotifier(window.working_settings(), &window);
  recorder.set_on_events([this](std::span<const Event> added) {
    trends_->Events->append_events(added);
    notifier_->events_added(added);
  });
  // Live data is drawn once a second, and only while the page shows (TrendsPage skips it
  // while hidden), in the units the Main page shows now: the unit, a CT or a voltage chosen.
  const auto refresh_trends = [this] {
    const WorkingSettings& settings = window_->working_settings();
    const TrendUnits units{window_->unit_variant(), settings.ct_selected,
                           settings.voltage_selected};
    if (trends_->isVisible() && !(units == trends_->Trends->units())) {
      trends_->Trends->set_units(units);
    }
    trends_->Trends->refresh(TrendRecorder::wall_clock_ms());
  };
  // Parented to the panel, so the timer goes with it; the connection's context is the panel too.
  auto* refresh = new QTimer(trends_);
  refresh->setInterval(trends_refresh_ms);
  QObject::connect(refresh, &QTimer::timeout, trends_, refresh_trends);
  refresh->start();
  // Draws at once when the page appears, rather than showing up to a second of old data until the
  // next tick.
  QObject::connect(pages_, &PageSwitcher::trends_shown, trends_, [refresh_trends](bool shown) {
    if (shown) refresh_trends();
  });

  QAction* open = new QAction(QObject::tr("&Open Datalog..."), window.File1);
  open->setObjectName(QStringLiteral("OpenDatalog1"));
  open->setShortcut(QKeySequence::Open);
  window.File1->insertAction(window.Exit1, open);
  QObject::connect(open, &QAction::triggered, &window, [&window] {
    const QStringList paths = QFileDialog::getOpenFileNames(
        &window, QObject::tr("Open Datalog"), QString(),
        QObject::tr("Datalogs (*_[0-9][0-9][0-9][0-9].txt);;All files (*)"));
    if (!paths.isEmpty()) TrendsWindow::open_datalogs(paths, &window);
  });
}

bool ProgramStart::apply(const CommandLine& line) {
  TMainForm& window = show_window();
  if (line.log_dir) window.set_run_datalog_folder(*line.log_dir);
  if (line.port && !select_port(*line.port)) {
    std::fprintf(stderr, "hxt8120: %s is not in the port list\n", qPrintable(*line.port));
  }
  if (line.connect) window.Comm_ButtonClick();
  return true;
}

bool ProgramStart::connect_to(const QString& port) {
  if (!select_port(port)) return false;
  show_window().Comm_ButtonClick();
  // Clicking toggles the link, so success is read from the button's caption, which reads Disable
  // while the link is enabled.
  return show_window().Main_Panel->Comm_Button->text() == QStringLiteral("Disable");
}

bool ProgramStart::select_port(const QString& port) {
  QByteArray ports = qgetenv("HXT8120_EXTRA_PORTS");
  // An absolute path missing from HXT8120_EXTRA_PORTS is appended, colon-separated, before the
  // list is refreshed below; a path already there is not added twice. Example: with the variable
  // at /dev/pts/3, asking for /dev/pts/5 leaves /dev/pts/3:/dev/pts/5.
  if (port.startsWith('/') && !ports.split(':').contains(port.toLocal8Bit())) {
    ports = ports.isEmpty() ? port.toLocal8Bit() : ports + ':' + port.toLocal8Bit();
    qputenv("HXT8120_EXTRA_PORTS", ports);
  }
  TMainForm& window = show_window();
  window.comport_CBDropDown();
  QComboBox* list = window.Main_Panel->comport_CB;
  // By name or by-id link, whatever the entry adds: a port another program holds is listed
  // with its mark, and connecting then says why.
  const int index = find_port_choice(list, port.toStdString());
  if (index < 0) return false;
  list->setCurrentIndex(index);
  // The change handler is called directly, so the window acts on the new choice as it would after
  // a user's pick.
  window.comport_CBChange();
  return true;
}

int ProgramStart::exec() {
  return QApplication::exec();
}

}  // namespace hxt
