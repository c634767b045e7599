#include "app/application.h"

#include <QWidget>
#include <cstdio>
#include <exception>

#include "controls/message_box.h"

namespace hxt {

namespace {

// While one exception is on screen, a second (from an event the box itself processes) only
// goes to standard error, so boxes never pile up.
bool showing_exception = false;

}  // namespace

HxtApplication::HxtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool HxtApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    show_exception(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    show_exception(QStringLiteral("An unknown error occurred."));
  }
  return false;
}

void HxtApplication::show_exception(const QString& text) {
  std::fprintf(stderr, "HXT-8120: %s\n", text.toLocal8Bit().constData());
  if (showing_exception) return;
  showing_exception = true;
  ShowMessageBox(QApplication::activeWindow(), text, QStringLiteral("HXT-8120"), buttons_ok);
  showing_exception = false;
}

}  // namespace hxt
