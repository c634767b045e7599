#include "app/document_opener.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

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

}  // namespace

int open_document(const QString& path, const QString& opener) {
  QString document = QFileInfo(path).absoluteFilePath();
  if (int problem = check_document(document); problem != 0) return problem;
  QString program = find_opener(opener_program(opener));
  if (program.isEmpty()) return open_no_association;
  if (!QProcess::startDetached(program, {document})) return open_out_of_resources;
  return open_started;
}

}  // namespace hxt
