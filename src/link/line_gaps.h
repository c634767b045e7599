#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace hxt {

// Where the received byte stream of one open device paused, as its watcher saw it, for the
// reader to ask about later. Offsets count the bytes received since the device was opened:
// those taken from it (read or purged) plus those still queued. The reader takes bytes and the
// watcher looks at the queue under one lock, so an offset the watcher notes is exactly the one
// the reader reaches after reading that far, however late it reads.
class LineGaps {
 public:
  using Clock = std::chrono::steady_clock;
  struct Gap {
    uint64_t offset = 0;     // the line stood still after this many bytes...
    Clock::time_point time;  // ...from this moment on, for at least the quiet time
  };
  // The reader may fall this many pauses behind the line and still be told about each.
  static constexpr std::size_t capacity = 64;

  explicit LineGaps(int fd) : fd_(fd) {}
  LineGaps(const LineGaps&) = delete;
  LineGaps& operator=(const LineGaps&) = delete;

  // The device is about to be closed: from now on nothing touches its descriptor, which may
  // soon name another file. Calls then answer EBADF.
  void detach();

  // Reader side. Each answers 0 or the errno of the failure, as serial_device does.
  int read(char* buffer, int size, int& got);
  int purge(bool input, bool output);
  uint64_t taken() const;  // bytes read or purged since open

  // Watcher side: the offset the line has reached (taken + queued) and what is queued.
  int sample(uint64_t& offset, int& queued) const;
  // The line stood at offset for the quiet time from `since` on. A pause already noted at the
  // same offset is kept with its first time.
  void note_quiet(uint64_t offset, Clock::time_point since);

  // Did the line pause right after the given number of bytes?
  bool quiet_at(uint64_t offset) const;
  // The offset of the latest pause noted at or before the given one, if one is kept.
  std::optional<uint64_t> last_pause_up_to(uint64_t offset) const;

 private:
  mutable std::mutex mutex_;
  int fd_;
  uint64_t taken_ = 0;
  std::array<Gap, capacity> gaps_{};  // a ring, oldest overwritten
  std::size_t noted_ = 0;             // pauses noted since open
};

}  // namespace hxt
