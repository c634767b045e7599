#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace hxt {

// What the program was asked for on its command line.
struct CommandLine {
  bool show_help = false;
  bool show_version = false;
  std::optional<QString> port;     // the device's absolute path, checked to exist
  bool connect = false;            // press Enable at start, on `port` or else the saved port
  std::optional<QString> log_dir;  // absolute, checked to be a folder the user may write in
};

// A command line that cannot be used: the one-line message for stderr and the exit status.
struct CommandLineError {
  QString message;
  int exit_code = 2;
};

// Parses the arguments (the program's name first) with GNU conventions: "--port DEVICE" or
// "--port=DEVICE". A --port without "/" names a device in /dev. Help and version win over
// everything else, as they do not start the program.
std::variant<CommandLine, CommandLineError> parse_command_line(const QStringList& arguments);

// The text of --help and of --version ("hxt8120 2.1").
QString command_line_help();
QString command_line_version();

// For the start of main, before any window exists: parses argv, prints the help, the version or
// the error, and answers the exit status when the program should stop there; else fills `line`.
std::optional<int> read_command_line(int argc, char** argv, CommandLine& line);

}  // namespace hxt
