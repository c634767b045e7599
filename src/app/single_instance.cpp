/*
 * Holds a non-blocking exclusive flock on a per-user lock file for the life of the object, and
 * records whether the lock was refused because another process has it.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>

namespace hxt {

QString SingleInstance::default_lock_path(const QString& program_name) {
  const QString name = program_name + ".SEMAPHORE";
  const QByteArray runtime_dir = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime_dir.isEmpty() && QDir(QString::fromLocal8Bit(runtime_dir)).exists()) {
    return QString::fromLocal8Bit(runtime_dir) + '/' + name;
  }
  // Without a usable runtime folder, the user id in the name keeps users apart in the shared
  // temporary folder.
  return QDir::tempPath() + '/' + name + '.' + QString::number(::getuid());
}

SingleInstance::SingleInstance(const QString& lock_path) {
  const QByteArray path = QFile::encodeName(lock_path);
  fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Only a lock held elsewhere counts as another copy; any other failure leaves the rule off.
    another_running_ = (errno == EWOULDBLOCK);
    ::close(fd_);
    fd_ = -1;
  }
}

SingleInstance::~SingleInstance() {
  // Closing drops the lock; the file stays so that no second copy races on creating it.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace hxt
