// hxt8120-bench-monitor: the monitor as hxt8120 runs it (same application object, window,
// link and datalog), except that it presses Enable on PORT by itself at start, so that the load
// benchmark can measure it with nobody at the screen. The shipped program has no such hook.
//   hxt8120-bench-monitor PORT MAX_SECONDS
// Prints "accepting" on stdout once the link is in step; ends after MAX_SECONDS, or earlier by a
// signal from the benchmark.

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/app_resources.h"
#include "app/application.h"
#include "app/install_paths.h"
#include "app/main_form.h"
#include "link/cport_domain.h"
#include "link/link_supervisor.h"
#include "monitor_driver.h"

int main(int argc, char** argv) {
  hxt::HxtApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: hxt8120-bench-monitor PORT MAX_SECONDS\n");
    return 2;
  }
  const QString port = QString::fromLocal8Bit(argv[1]);
  const int max_seconds = std::atoi(argv[2]);
  QCoreApplication::setApplicationName(QStringLiteral("HXT-8120"));
  hxt::init_app_resources();
  QApplication::setWindowIcon(QIcon(QString::fromLatin1(hxt::app_icon_path)));
  hxt::bind_cport_domain(QFile::encodeName(hxt::install_paths().locale_dir).toStdString());

  hxt::TMainForm window;
  window.show();

  QTimer accepting;
  QObject::connect(&accepting, &QTimer::timeout, [&] {
    if (window.link().link_state().accepting) {
      accepting.stop();
      std::printf("accepting\n");
      std::fflush(stdout);
    }
  });
  QTimer::singleShot(0, [&] {
    if (!hxt::connect_window(window, port)) {
      std::fprintf(stderr, "hxt8120-bench-monitor: cannot connect to %s\n", argv[1]);
      QCoreApplication::exit(1);
      return;
    }
    accepting.start(10);
  });
  QTimer::singleShot(max_seconds * 1000, &window, &QWidget::close);
  return QApplication::exec();
}
