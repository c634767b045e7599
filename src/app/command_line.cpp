/*
 * Turns the program's arguments into a CommandLine, or into a one-line error with exit status 2.
 * parse_command_line declares the five options and returns at once for help or version. It then
 * checks each remaining value against the file system: the port device must exist, and the log
 * folder must accept a new file. read_command_line wraps it for main: it converts argv from the
 * local encoding, prints the help, the version or the error, and answers an exit status only when
 * the program should stop.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

#include "app/product.h"
#include "link/port_entry.h"

namespace hxt {

namespace {

const QString exe = QString::fromLatin1(product::executable);

// Every error has the form "<exe>: <text> (see <exe> --help)" and keeps the default exit_code of
// 2.
CommandLineError error(const QString& text) {
  return {exe + QStringLiteral(": ") + text + QStringLiteral(" (see ") + exe +
          QStringLiteral(" --help)")};
}

// Permission bits do not bind root and a read-only file system does not show in them, so the
// folder is tried with a file that is removed at once.
bool can_write_in(const QString& folder) {
  // QTemporaryFile replaces the XXXXXX with a unique suffix and removes the file when probe goes
  // out of scope.
  QTemporaryFile probe(folder + QStringLiteral("/.hxt8120-XXXXXX"));
  return probe.open();
}

}  // namespace

std::variant<CommandLine, CommandLineError> parse_command_line(const QStringList& arguments) {
  QCommandLineParser parser;
  // Compacted short options: "-hv" sets both help and version instead of being read as one word
  // option.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, {});
  const QCommandLineOption port(QStringLiteral("port"), {}, QStringLiteral("DEVICE"));
  const QCommandLineOption connect(QStringLiteral("connect"), {});
  const QCommandLineOption log_dir(QStringLiteral("log-dir"), {}, QStringLiteral("DIR"));
  parser.addOptions({help, version, port, connect, log_dir});

  // parse, not process, so a bad option comes back here as false with errorText instead of the
  // parser printing and exiting on its own.
  const bool parsed = parser.parse(arguments);
  CommandLine line;
  // Asked for help or the version, the user gets it even beside a mistake.
  line.show_help = parser.isSet(help);
  line.show_version = parser.isSet(version);
  if (line.show_help || line.show_version) return line;
  if (!parsed) {
    QString text = parser.errorText();  // such as "Unknown option 'x'."
    // Qt's "Unknown option 'x'." becomes "unknown option 'x'", which reads on after the "<exe>: "
    // prefix.
    if (text.endsWith(QChar('.'))) text.chop(1);
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return error(text);
  }
  // Only the first stray positional argument is named in the message.
  if (!parser.positionalArguments().isEmpty())
    return error(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));

  if (parser.isSet(port)) {
    QString device = parser.value(port);
    // Reached by "--port=" with nothing after the equals sign.
    if (device.isEmpty()) return error(QStringLiteral("--port needs a device"));
    // A bare name is a device under /dev, as in the port list; anything with a slash is a path.
    if (!device.contains(QChar('/'))) {
      // The name goes through encodeName and decodeName, so its bytes reach port_device_path and
      // come back in the local file-name encoding.
      device = QFile::decodeName(port_device_path(QFile::encodeName(device).toStdString()).c_str());
    }
    const QFileInfo info(device);
    // QFileInfo::exists follows symbolic links, so a link to a missing device also gives this
    // error.
    if (!info.exists()) return error(QStringLiteral("--port %1: no such device").arg(device));
    // Made absolute against the current folder at parse time.
    line.port = info.absoluteFilePath();
  }
  line.connect = parser.isSet(connect);
  if (parser.isSet(log_dir)) {
    const QString dir = parser.value(log_dir);
    const QFileInfo info(dir);
    // An empty value, a missing path and a plain file all give this same message.
    if (dir.isEmpty() || !info.isDir())
      return error(QStringLiteral("--log-dir %1: not a folder").arg(dir));
    if (!can_write_in(info.absoluteFilePath()))
      return error(QStringLiteral("--log-dir %1: not a folder you may write in").arg(dir));
    // cleanPath drops "." and ".." parts and any trailing slash: "/tmp/logs/../x/" becomes
    // "/tmp/x".
    line.log_dir = QDir::cleanPath(info.absoluteFilePath());
  }
  return line;
}

// Both %1 marks are filled with the executable name by the single arg call.
QString command_line_help() {
  return QStringLiteral(
             "Usage: %1 [OPTION]...\n"
             "Monitor for the DX-410, DX-410HV, DX-410AU and MRX-7410 NGR monitor relays: shows\n"
             "the state the relay sends on its serial port and logs it to a dated datalog.\n"
             "\n"
             "  --port DEVICE    preselect this serial port (a path, or a name in /dev such as\n"
             "                   ttyUSB0)\n"
             "  --connect        press Enable at start, on --port or else on the saved port\n"
             "  --log-dir DIR    write the datalog in DIR for this run\n"
             "  -h, --help       show this text and exit\n"
             "  -v, --version    show the version and exit\n"
             "\n"
             "Exit status: 0, or 2 for a command line that cannot be used.\n"
             "See %1(1) for the files it reads and writes.\n")
      .arg(exe);
}

QString command_line_version() {
  return exe + QChar(' ') + QString::fromLatin1(product::version) + QChar('\n');
}

std::optional<int> read_command_line(int argc, char** argv, CommandLine& line) {
  QStringList arguments;
  // The program's name is converted too, since parse_command_line expects it as the first entry.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const auto result = parse_command_line(arguments);
  if (const auto* failure = std::get_if<CommandLineError>(&result)) {
    std::fprintf(stderr, "%s\n", failure->message.toLocal8Bit().constData());
    return failure->exit_code;
  }
  line = std::get<CommandLine>(result);
  // Help is checked before version, so "-hv" prints only the help.
  if (line.show_help) {
    std::fputs(command_line_help().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (line.show_version) {
    std::fputs(command_line_version().toLocal8Bit().constData(), stdout);
    return 0;
  }
  // No exit status: the caller goes on starting the program with `line` filled.
  return std::nullopt;
}

}  // namespace hxt
