// hxt8120-bench-monitor: the monitor as hxt8120 runs it (same start-up, window, link and
// datalog), except that it presses Enable on PORT by itself at start, so that the load benchmark
// can measure it with nobody at the screen.
//   hxt8120-bench-monitor PORT MAX_SECONDS
// Prints "accepting" on stdout once the link is in step; ends after MAX_SECONDS, or earlier by a
// signal from the benchmark.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/main_form.h"
#include "app/program_start.h"

int main(int argc, char** argv) {
  hxt::ProgramStart start(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: hxt8120-bench-monitor PORT MAX_SECONDS\n");
    return 2;
  }
  const QString port = QString::fromLocal8Bit(argv[1]);
  const int max_seconds = std::atoi(argv[2]);
  hxt::TMainForm& window = start.show_window();

  QTimer accepting;
  QObject::connect(&accepting, &QTimer::timeout, [&] {
    if (window.link_in_step()) {
      accepting.stop();
      std::printf("accepting\n");
      std::fflush(stdout);
    }
  });
  QTimer::singleShot(0, [&] {
    if (!start.connect_to(port)) {
      std::fprintf(stderr, "hxt8120-bench-monitor: cannot connect to %s\n", argv[1]);
      QCoreApplication::exit(1);
      return;
    }
    accepting.start(10);
  });
  QTimer::singleShot(max_seconds * 1000, &window, &QWidget::close);
  return start.exec();
}
