// hxt8120-shots: pictures of the real main window, connected to relay simulators, and of every
// dialog and message it shows, for the README.
//   hxt8120-shots OUTPUT_FOLDER PORT...
//   hxt8120-shots --dark OUTPUT_FOLDER PORT
//   hxt8120-shots --screen NAME OUTPUT_FOLDER PORT
// Each PORT is a simulator's pseudo-terminal; the window connects to each in turn and is taken
// on both pages, the pictures named after the unit the simulator reports; the last one's is
// also taken on the Trends page once a trip has come. --dark takes the Main page and the open
// Comport list under a dark Fusion theme; --screen takes the whole screen with the window
// connected, as it comes up there (run with QT_SCALE_FACTOR=2 on a small screen, it shows the
// window fitted to the screen with scroll bars).

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/about_box.h"
#include "app/main_form.h"
#include "app/page_switcher.h"
#include "app/program_start.h"
#include "app/remote_watch_dialog.h"
#include "controls/message_box.h"
#include "datalog/datalog_settings_dialog.h"
#include "display/color_panel.h"
#include "display/main_page.h"
#include "display/qt_text.h"
#include "display/status_bar.h"
#include "display/trends_page.h"
#include "display/trends_panel.h"
#include "events/trend_recorder.h"
#include "monitor/link_monitor.h"
#include "monitor/trend_feed.h"
#include "settings/efct_dialog.h"
#include "settings/program_settings_dialog.h"
#include "settings/voltage_dialog.h"
#include "support/dark_palette.h"

namespace {

constexpr int display_deadline_ms = 30000;

// Lets the window settle: layouts, pending paints and a packet or two.
void settle(int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
}

bool save(QWidget& widget, const QString& folder, const QString& name) {
  settle(50);
  const QString path = folder + "/" + name + ".png";
  if (!widget.grab().save(path)) {
    std::fprintf(stderr, "hxt8120-shots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// Shows a window of its own (a dialog, a message box), takes it and closes it.
bool save_shown(QWidget* widget, const QString& folder, const QString& name) {
  std::unique_ptr<QWidget> owned(widget);
  widget->show();
  const bool saved = save(*widget, folder, name);
  widget->close();
  return saved;
}

// Runs the event loop until the window shows a packet's values; false at the deadline.
bool wait_for_display(hxt::TMainForm& window, int deadline_ms) {
  QDeadlineTimer deadline(deadline_ms);
  while (window.Status_P->version_P->text().isEmpty()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

// Runs the event loop until the live event list holds a trip; false at the deadline.
bool wait_for_trip(hxt::ProgramStart& start, int deadline_ms) {
  QDeadlineTimer deadline(deadline_ms);
  const auto& events = start.trend_feed().recorder().events();
  while (std::none_of(events.begin(), events.end(), hxt::reports_new_trip)) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

QString unit_file_name(const QString& unit) {
  return unit.toLower().remove('-');
}

// What the screen shows in the window's frame and below it, where an open list drops down.
bool save_screen_area(const QWidget& window, const QRect& area, const QString& folder,
                      const QString& name) {
  settle(300);
  const QString path = folder + "/" + name + ".png";
  const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                  area.height());
  if (!shot.save(path)) {
    std::fprintf(stderr, "hxt8120-shots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

bool connect_and_wait(hxt::ProgramStart& start, const char* port) {
  if (start.connect_to(QString::fromLocal8Bit(port)) &&
      wait_for_display(start.show_window(), display_deadline_ms)) {
    return true;
  }
  std::fprintf(stderr, "hxt8120-shots: no packets shown from %s\n", port);
  return false;
}

int dark_shots(hxt::ProgramStart& start, const QString& folder, const char* port) {
  hxt::test::use_dark_theme();
  hxt::TMainForm& window = start.show_window();
  if (!connect_and_wait(start, port)) return 1;
  settle(600);
  bool ok = save(window, folder, "dark-main");
  window.Comm_ButtonClick();
  window.comport_CBDropDown();
  window.Main_Panel->comport_CB->showPopup();
  const QRect area = window.frameGeometry().united(
      window.Main_Panel->comport_CB->view()->window()->frameGeometry());
  ok &= save_screen_area(window, area, folder, "dark-comport-list");
  window.Main_Panel->comport_CB->hidePopup();
  return ok ? 0 : 1;
}

int screen_shot(hxt::ProgramStart& start, const QString& name, const QString& folder,
                const char* port) {
  hxt::TMainForm& window = start.show_window();
  if (!connect_and_wait(start, port)) return 1;
  settle(600);
  return save_screen_area(window, window.screen()->geometry(), folder, name) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  hxt::ProgramStart start(argc, argv);
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == "--dark" && argc == 4) {
    QDir().mkpath(QString::fromLocal8Bit(argv[2]));
    return dark_shots(start, QString::fromLocal8Bit(argv[2]), argv[3]);
  }
  if (mode == "--screen" && argc == 5) {
    QDir().mkpath(QString::fromLocal8Bit(argv[3]));
    return screen_shot(start, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       argv[4]);
  }
  if (argc < 3 || mode.startsWith("--")) {
    std::fprintf(stderr,
                 "usage: hxt8120-shots OUTPUT_FOLDER PORT...\n"
                 "       hxt8120-shots --dark OUTPUT_FOLDER PORT\n"
                 "       hxt8120-shots --screen NAME OUTPUT_FOLDER PORT\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  bool ok = true;

  hxt::TMainForm& window = start.show_window();
  settle(200);
  ok &= save(window, folder, "main-offline");

  for (int i = 2; i < argc; ++i) {
    const QString port = QString::fromLocal8Bit(argv[i]);
    if (!start.connect_to(port) || !wait_for_display(window, display_deadline_ms)) {
      std::fprintf(stderr, "hxt8120-shots: no packets shown from %s\n", argv[i]);
      return 1;
    }
    settle(600);
    const QString unit = unit_file_name(window.Status_P->unit_P->text());
    ok &= save(window, folder, "main-" + unit);
    window.DetailsClick();
    settle(300);
    ok &= save(window, folder, "details-" + unit);
    window.Simple_ButtonClick();
    if (i + 1 == argc) {
      // The last simulator walks through its trips: the Trends page once one is marked.
      if (!wait_for_trip(start, display_deadline_ms)) {
        std::fprintf(stderr, "hxt8120-shots: no trip from %s\n", argv[i]);
        return 1;
      }
      settle(12000);  // a few trips and their ends on the minute shown
      start.pages().show_trends();
      start.trends().Trends->set_span(hxt::TrendSpan::OneMinute);
      settle(1500);
      ok &= save(window, folder, "trends-page-" + unit);
      start.pages().return_to_main();
    }
    window.Comm_ButtonClick();  // offline again for the next port
  }

  window.Main_Panel->Color_P->Panel2Click();
  ok &= save(window, folder, "main-colour-editor");
  window.Main_Panel->Color_P->hide_BClick();

  // Every dialog and message on a copy of the settings, as the window would open them.
  hxt::WorkingSettings settings = window.working_settings();
  const hxt::ColorScheme& colors = window.colors();
  ok &=
      save_shown(new hxt::TMessageBoxF(hxt::qt_text(hxt::silence_timeout_text), &window,
                                       hxt::buttons_ok, hxt::qt_text(hxt::silence_timeout_caption)),
                 folder, "message-communications-error");
  ok &= save_shown(new QMessageBox(QMessageBox::Critical, QStringLiteral("error"),
                                   QStringLiteral("Cannot Open ComPort.\nDevice or resource busy"),
                                   QMessageBox::Ok, &window),
                   folder, "message-cannot-open-comport");
  ok &= save_shown(new hxt::TAboutBox(&window), folder, "about");
  ok &= save_shown(new hxt::TDatalog_SettingsF(&window, settings, colors.background), folder,
                   "dialog-datalog-settings");
  hxt::WorkingSettings other_ct = settings;
  other_ct.ct_series = 2;
  ok &= save_shown(new hxt::TEFCT_F(&window, other_ct, 0, true, colors), folder,
                   "dialog-earth-fault-ct");
  ok &= save_shown(new hxt::TVoltageF(&window, settings, 0, false, colors.background), folder,
                   "dialog-voltage-setting");
  ok &= save_shown(new hxt::TSettings_F(&window, settings, colors.background), folder,
                   "dialog-program-settings");
  ok &= save_shown(new hxt::TRemoteWatchF(&window, settings, colors.background), folder,
                   "dialog-watch-remote-relay");
  return ok ? 0 : 1;
}
