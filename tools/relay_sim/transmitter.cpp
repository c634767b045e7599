/*
 * Writes bytes to the output on a schedule and watches the line while waiting. wait_until and the
 * stall handling in send both sleep in poll_line, which discards anything the reader sends back,
 * throws when the line hangs up or reports an error, and lets stop signals in through ppoll. send
 * either writes a packet at once or paces it byte by byte, optionally grouped into chunk ticks. It
 * reports whether the packet went out complete, was dropped before any byte or was left partial.
 * linger waits for written bytes to leave the queue before the run ends.
 */
#include "relay_sim/transmitter.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "relay_sim/relay_packet.h"
#include "relay_sim/stop_signal.h"

namespace hxt::relay_sim {

namespace {

constexpr int64_t ns_per_second = 1'000'000'000;

timespec to_timespec(int64_t ns) {
  // Expects a non-negative count; poll_line clamps its timeout at 0 first.
  return timespec{static_cast<time_t>(ns / ns_per_second), static_cast<long>(ns % ns_per_second)};
}

// Offset of byte `index` from the start of a paced write; computed whole so it does not drift.
int64_t byte_offset_ns(size_t index) {
  // Example: byte 24 at 38400 baud sits 24 * 10 * 1e9 / 38400 = 6,250,000 ns after the start.
  return static_cast<int64_t>(index) * 10 * ns_per_second / line_baud;
}

[[noreturn]] void line_failed(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * ns_per_second + t.tv_nsec;
}

bool Transmitter::poll_line(int64_t deadline_ns, bool want_write) {
  pollfd p{output_.fd(), static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0};
  const timespec timeout = to_timespec(std::max<int64_t>(0, deadline_ns - now_ns()));
  const int ready = ppoll(&p, 1, &timeout, wait_signal_mask());
  if (ready < 0) {
    // An interrupted wait means a stop signal came in through the wait mask; callers check
    // stop_requested.
    if (errno == EINTR) return false;
    line_failed("cannot wait on the line");
  }
  if (ready == 0) return false;
  if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
    errno = EIO;
    line_failed("the line hung up");
  }
  if (p.revents & POLLIN) {
    char discard[256];
    const ssize_t n = read(output_.fd(), discard, sizeof discard);
    // A read returning 0 means end of file on the line; EAGAIN only means there was nothing left
    // to read.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      if (n == 0) errno = EIO;
      line_failed("the line hung up");
    }
  }
  // True only when POLLOUT was asked for and the line has room.
  return (p.revents & POLLOUT) != 0;
}

int64_t Transmitter::line_time_ns(std::size_t bytes) {
  return byte_offset_ns(bytes);
}

bool Transmitter::wait_until(int64_t deadline_ns) {
  // Poll at least once even when the deadline has passed, so a pending stop request is seen.
  do {
    poll_line(deadline_ns, false);
    if (stop_requested()) return false;
  } while (now_ns() < deadline_ns);
  return true;
}

int64_t Transmitter::next_tick(int64_t line_ns) const {
  // Rounds up to the next tick strictly after line_ns. With epoch_ns_ 0 and 2 ms ticks, 3 ms gives
  // 4 ms and 4 ms gives 6 ms.
  return epoch_ns_ + ((line_ns - epoch_ns_) / chunk_ns_ + 1) * chunk_ns_;
}

SendResult Transmitter::send(std::string_view bytes, int64_t give_up_ns, int64_t line_start_ns) {
  size_t done = 0;
  // With chunking, the schedule starts at the caller's due time so the ticks line up with the
  // rhythm; otherwise it starts now.
  int64_t start = chunk_ns_ > 0 && line_start_ns >= 0 ? line_start_ns : now_ns();
  while (done < bytes.size()) {
    size_t chunk = bytes.size() - done;
    if (pace_) {
      int64_t due = start + byte_offset_ns(done);
      chunk = 1;
      if (chunk_ns_ > 0) {
        due = next_tick(due);
        // Gathers each following byte whose tick is the same, so they go out in one write.
        // Example: 1 ms ticks and about 260 µs per byte give three or four bytes per write.
        while (done + chunk < bytes.size() &&
               next_tick(start + byte_offset_ns(done + chunk)) == due) {
          ++chunk;
        }
      }
      const timespec at = to_timespec(due);
      // Sleeping to an absolute time means that retrying after EINTR does not stretch the wait.
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
      }
    }
    const ssize_t n = write(output_.fd(), bytes.data() + done, chunk);
    if (n > 0) {
      done += static_cast<size_t>(n);
      bytes_written_ += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) line_failed("cannot write to the line");
    // If the line took nothing at all, the whole packet is dropped rather than waited for.
    if (done == 0) return SendResult::dropped;
    // Room ran out part-way: finish the bytes if the reader catches up in time.
    bool writable = false;
    while (!writable && !stop_requested() && now_ns() < give_up_ns) {
      writable = poll_line(give_up_ns, true);
    }
    if (!writable) return SendResult::partial;
    // Moves the schedule so the remaining bytes continue at line speed from now, instead of going
    // out in a burst to catch up.
    start = now_ns() - byte_offset_ns(done);
  }
  return SendResult::complete;
}

void Transmitter::linger(int64_t patience_ns) {
  constexpr int64_t step_ns = 10'000'000;
  // Written bytes reach the queue through a kernel worker, so one empty look proves nothing.
  constexpr int quiet_checks_needed = 10;
  int quiet_checks = 0;
  int last_queued = -1;
  int64_t last_progress = now_ns();
  while (quiet_checks < quiet_checks_needed) {
    const int queued = output_.queued_bytes();
    // -1 means the queue cannot be measured, so linger gives up at once.
    if (queued < 0) return;
    if (queued == 0) {
      ++quiet_checks;
    } else {
      quiet_checks = 0;
      // Patience counts from the last time the queue shrank, so a slow but draining reader is
      // waited for, while a stuck one ends the wait after patience_ns.
      if (last_queued < 0 || queued < last_queued) last_progress = now_ns();
      if (now_ns() - last_progress > patience_ns) return;
    }
    last_queued = queued;
    // Ten quiet 10 ms looks in a row end the wait; a stop request ends it early.
    if (!wait_until(now_ns() + step_ns)) return;
  }
}

}  // namespace hxt::relay_sim
