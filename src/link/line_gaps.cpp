#include "link/line_gaps.h"

#include <cerrno>

#include "link/serial_device.h"

namespace hxt {

void LineGaps::detach() {
  std::lock_guard lock(mutex_);
  fd_ = -1;
}

int LineGaps::read(char* buffer, int size, int& got) {
  std::lock_guard lock(mutex_);
  got = 0;
  if (fd_ < 0) return EBADF;
  const int error = read_queued(fd_, buffer, size, got);
  taken_ += static_cast<uint64_t>(got);
  return error;
}

int LineGaps::purge(bool input, bool output) {
  if (!input && !output) return 0;
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return EBADF;
  // Purged bytes were received too: counting them keeps the offsets the watcher noted before
  // valid. A byte that comes between the look and the purge goes uncounted on both sides.
  int queued = 0;
  if (input && queued_input(fd_, queued) != 0) queued = 0;
  const int error = flush_queues(fd_, input, output);
  if (error == 0) taken_ += static_cast<uint64_t>(queued);
  return error;
}

uint64_t LineGaps::taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

int LineGaps::sample(uint64_t& offset, int& queued) const {
  std::lock_guard lock(mutex_);
  queued = 0;
  if (fd_ < 0) return EBADF;
  if (const int error = queued_input(fd_, queued); error != 0) return error;
  offset = taken_ + static_cast<uint64_t>(queued);
  return 0;
}

void LineGaps::note_quiet(uint64_t offset, Clock::time_point since) {
  std::lock_guard lock(mutex_);
  if (noted_ > 0 && gaps_[(noted_ - 1) % capacity].offset == offset) return;
  gaps_[noted_ % capacity] = Gap{offset, since};
  ++noted_;
}

bool LineGaps::quiet_at(uint64_t offset) const {
  return last_pause_up_to(offset) == offset;
}

std::optional<uint64_t> LineGaps::last_pause_up_to(uint64_t offset) const {
  std::lock_guard lock(mutex_);
  const std::size_t kept = noted_ < capacity ? noted_ : capacity;
  // Newest first, in falling order: the reader asks about recent offsets.
  for (std::size_t i = 1; i <= kept; ++i) {
    const Gap& gap = gaps_[(noted_ - i) % capacity];
    if (gap.offset <= offset) return gap.offset;
  }
  return std::nullopt;
}

}  // namespace hxt
