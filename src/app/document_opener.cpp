#include "app/document_opener.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace hxt {
namespace {

QString opener_program(const QString& opener) {
  if (!opener.isEmpty()) return opener;
  QString from_environment = qEnvironmentVariable("HXT8120_OPENER");
  if (!from_environment.isEmpty()) return from_environment;
  return QStringLiteral("xdg-open");
}

// The executable to start, or empty when there is none.
QString find_opener(const QString& name) {
  if (name.contains('/')) {
    QFileInfo info(name);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
  }
  return QStandardPaths::findExecutable(name);
}

bool folder_exists(const QString& path) {
  QByteArray folder = QFileInfo(path).absolutePath().toLocal8Bit();
  struct stat st;
  return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// 0 when the document is there and readable by this user, else the code saying why not.
int check_document(const QString& path) {
  QByteArray file = path.toLocal8Bit();
  struct stat st;
  if (::stat(file.constData(), &st) != 0) {
    if (errno == EACCES) return open_access_denied;
    if (errno == ENOENT && folder_exists(path)) return open_file_not_found;
    return open_path_not_found;
  }
  // Opening, not the permission bits, decides: access lists and root's privileges count too.
  int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return open_access_denied;
  ::close(fd);
  return 0;
}

// Runs the opener and waits, within opener_wait_ms, for its exit status.
int run_opener(const QString& program, const QString& document) {
  auto* process = new QProcess;
  process->setProgram(program);
  process->setArguments({document});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    return open_out_of_resources;
  }
  if (process->state() != QProcess::NotRunning) {
    // A local loop rather than waitForFinished, so that the window keeps painting.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(opener_wait_ms);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (process->state() != QProcess::NotRunning) {
    // The opener waits for the browser it started; it goes when it ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return open_started;
  }
  const int result = process->exitStatus() == QProcess::NormalExit
                         ? opener_exit_result(process->exitCode())
                         : open_failed;
  delete process;
  return result;
}

}  // namespace

int opener_exit_result(int exit_code) {
  switch (exit_code) {
    case 0:
      return open_started;
    case 2:
      return open_file_not_found;
    case 3:
    case 4:
      return open_no_association;
    default:
      return open_failed;
  }
}

int open_document(const QString& path, const QString& opener) {
  QString document = QFileInfo(path).absoluteFilePath();
  if (int problem = check_document(document); problem != 0) return problem;
  QString program = find_opener(opener_program(opener));
  if (program.isEmpty()) return open_no_association;
  return run_opener(program, document);
}

}  // namespace hxt
