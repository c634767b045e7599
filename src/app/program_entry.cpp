/*
 * Reads the command line, takes the single-instance lock and sets up the application. When another
 * copy holds the lock it shows a message box and stops; otherwise it applies the command line and
 * runs the event loop. Any exception from start-up or the loop is shown to the user, and the
 * process still returns 0.
 */
#include "app/program_entry.h"

#include <QString>
#include <exception>

#include "app/application.h"
#include "app/command_line.h"
#include "app/install_paths.h"
#include "app/main_form.h"
#include "app/program_start.h"
#include "app/single_instance.h"
#include "controls/message_box.h"

namespace hxt {

int run_program(int argc, char** argv) {
  CommandLine command_line;
  // A value from read_command_line ends the run with that code, before any lock or application
  // object is made.
  if (const std::optional<int> stop = read_command_line(argc, argv, command_line)) return *stop;
  const QString name = QString::fromLatin1(program_name);
  // Held until the process ends; the kernel drops the lock with it, also after a crash.
  const SingleInstance instance(SingleInstance::default_lock_path(name));
  // Made before the check because the message box below needs an application object to exist.
  ProgramStart start(argc, argv);

  if (instance.another_is_running()) {
    ShowMessageBox(nullptr,
                   QStringLiteral("There is already an instance of %1 running.\n"
                                  "You cannot run more than one instance of %1.")
                       .arg(name),
                   QStringLiteral("Loading Error"), buttons_ok);
    return 0;
  }

  try {
    start.apply(command_line);
    start.exec();
  } catch (const std::exception& e) {
    HxtApplication::show_exception(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    HxtApplication::show_exception(QStringLiteral("An unknown error occurred."));
  }
  return 0;
}

}  // namespace hxt
