#pragma once

#include <QApplication>
#include <QString>

namespace hxt {

// The program's application object: an exception that escapes an event handler is shown in a
// message box and the program goes on.
class HxtApplication : public QApplication {
 public:
  HxtApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Shows an exception's text the way the program shows every escaping exception.
  static void show_exception(const QString& text);
};

}  // namespace hxt
