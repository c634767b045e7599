#include "app/program_start.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <cstdio>

#include "app/app_resources.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/install_paths.h"
#include "app/main_form.h"
#include "app/product.h"
#include "app/trends_window.h"
#include "display/main_page.h"
#include "display/port_choices.h"
#include "link/message_catalogue.h"
#include "monitor/trend_feed.h"

namespace hxt {

ProgramStart::ProgramStart(int& argc, char** argv) {
  if (QCoreApplication::instance() == nullptr) {
    own_app_ = std::make_unique<HxtApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName(QString::fromLatin1(program_name));
  init_app_resources();
  QApplication::setWindowIcon(QIcon(QString::fromLatin1(app_icon_path)));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(product::desktop_id));
  bind_cport_domain(QFile::encodeName(install_paths().locale_dir).toStdString());
}

// The trends window and its feed go before the main window, whose link they listen to.
ProgramStart::~ProgramStart() {
  trends_window_.reset();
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

void ProgramStart::add_trends() {
  TMainForm& window = *window_;
  trend_feed_ = std::make_unique<TrendFeed>(window.link_monitor(), window.working_settings());
  trends_window_ = std::make_unique<TrendsWindow>(*trend_feed_, window.working_settings(), &window);
  trends_window_->set_colors(window.colors());
  QMenu* view = window.menuBar()->addMenu(QObject::tr("&View"));
  view->setObjectName(QStringLiteral("View1"));
  QAction* trends = view->addAction(QObject::tr("&Trends and Events"));
  trends->setObjectName(QStringLiteral("Trends1"));
  trends->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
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
  QObject::connect(trends, &QAction::triggered, trends_window_.get(), [this] {
    trends_window_->update_units(window_->unit_variant());
    trends_window_->show();
    trends_window_->raise();
    trends_window_->activateWindow();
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
  return show_window().Main_Panel->Comm_Button->text() == QStringLiteral("Disable");
}

bool ProgramStart::select_port(const QString& port) {
  QByteArray ports = qgetenv("HXT8120_EXTRA_PORTS");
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
  window.comport_CBChange();
  return true;
}

int ProgramStart::exec() {
  return QApplication::exec();
}

}  // namespace hxt
