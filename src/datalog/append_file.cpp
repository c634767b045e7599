/*
 * Opens, locks and appends to text files through POSIX calls. open_append_file either creates the
 * file exclusively or opens the one already there. lock_exclusive takes a non-blocking flock.
 * append_whole writes a block through write_all and, if the write does not finish, truncates the
 * file back to its old end, so a block lands whole or not at all.
 */
#include "datalog/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace hxt {

namespace {

// Loops because write may take only part of the buffer; EINTR retries, while an error or a
// zero-byte write returns false.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int open_append_file(const std::string& name, bool& created, LinkPolicy links) {
  const int no_follow = links == LinkPolicy::Refuse ? O_NOFOLLOW : 0;
  // A second round covers the file being removed between the two opens.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | no_follow);
    if (fd >= 0) {
      struct stat st {};
      if (links == LinkPolicy::Refuse && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
      }
      created = false;
      return fd;
    }
    if (errno != ENOENT) return -1;
  }
  return -1;
}

bool lock_exclusive(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool append_whole(int fd, std::string_view data) {
  // The old end is recorded before writing so that a failed write can be cut back to exactly this
  // length.
  const off_t previous_length = ::lseek(fd, 0, SEEK_END);
  if (previous_length < 0) return false;
  if (write_all(fd, data)) return true;
  const int error = errno;  // why the write failed, for the caller's report
  while (::ftruncate(fd, previous_length) != 0 && errno == EINTR) {
  }
  errno = error;
  return false;
}

}  // namespace hxt
