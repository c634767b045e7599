#include "link/frame_sync.h"

#include <array>
#include <cstdint>

#include "link/com_error.h"

namespace hxt {

// The port hands received bytes over once the line has paused, so a chunk normally ends where
// a relay packet ends; only a stream without pauses is cut at the port's longest wait.

FrameSync::FrameSync(TComPort& port, TComDataPacket& assembler)
    : port_(port), assembler_(assembler) {
  chunk_watch_.OnRxBuf = [this](const char*, int) { after_chunk(); };
  Timer1_.setInterval(sync_interval_ms);
  framing_timer_.setInterval(framing_check_ms);
  framing_timer_.setSingleShot(true);
  QObject::connect(&Timer1_, &QTimer::timeout, &Timer1_, [this] { TimeInterval(); });
  QObject::connect(&framing_timer_, &QTimer::timeout, &framing_timer_,
                   [this] { framing_timeout(); });
}

FrameSync::~FrameSync() {
  // Closing the port may still serve a queued hand-over; it must not reach this half-gone
  // object.
  if (watching_) port_.UnRegisterLink(&chunk_watch_);
}

void FrameSync::watch_chunks() {
  if (watching_) return;
  port_.RegisterLink(&chunk_watch_);
  watching_ = true;
}

void FrameSync::enable(QTimer& timer) {
  if (!timer.isActive()) timer.start();
}

void FrameSync::Sync_Step() {
  if (!state_.syncing) {
    state_.data_seen = false;
    state_.accepting = false;
    state_.syncing = true;
    step_when_quiet_ = false;
    stop_framing_watch();
    assembler_.SetSize(sync_packet_size);
    assembler_.DiscardBuffer();  // the size may have been 1024 already
    port_.PurgeBuffers(true, true);
    enable(Timer1_);
  } else if (state_.data_seen || port_.QueuedInputCount() != 0) {
    // Bytes waiting with no packet seen: this step fell inside a packet. The next step comes
    // as soon as the port has handed the rest over with the line quiet, not only on the next
    // tick, which with a relay whose period divides the tick's would fall inside a packet too.
    step_when_quiet_ = !state_.data_seen;
    port_.PurgeBuffers(true, true);
  } else {
    Timer1_.stop();
    assembler_.SetSize(packet_size);
    state_.accepting = true;
    state_.syncing = false;
  }
  state_.data_seen = false;
}

void FrameSync::TimeInterval() {
  try {
    Sync_Step();
  } catch (const EComPort&) {
    // The device went away while synchronising (hang-up). Raising from here would report it
    // every 100 ms; the silence supervision takes the link offline instead.
  }
}

void FrameSync::stop() {
  Timer1_.stop();
  stop_framing_watch();
  step_when_quiet_ = false;
  state_.syncing = false;
}

void FrameSync::check_framing() {
  if (bytes_queued() && !line_agrees_with_framing()) {
    Sync_Step();
  } else if (!state_.accepting || !partial_packet_held()) {
    stop_framing_watch();
  } else if (!framing_timer_.isActive() && !framing_when_quiet_) {
    // A watch under way goes on: after a cut every packet leaves the same part of the next one
    // behind, however short the pause between packets.
    framing_held_ = assembler_.Buffer().size();
    framing_timer_.start();
  }
}

void FrameSync::stop_framing_watch() {
  framing_timer_.stop();
  framing_when_quiet_ = false;
}

bool FrameSync::bytes_queued() {
  try {
    return port_.QueuedInputCount() != 0;
  } catch (const EComPort&) {
    // The device is gone (hang-up): nothing more will arrive, and the silence supervision
    // takes the link offline.
    return false;
  }
}

bool FrameSync::line_paused_after_packet() const {
  // The packet was cut from the front of the assembler's buffer, which holds the rest of what
  // the port has read, up to the port's count of bytes taken.
  const uint64_t taken = port_.bytes_taken();
  const std::size_t held = assembler_.Buffer().size();
  return taken >= held && port_.line_quiet_at(taken - held);
}

bool FrameSync::line_agrees_with_framing() const {
  const uint64_t taken = port_.bytes_taken();
  const std::size_t held = assembler_.Buffer().size();
  if (taken < held) return false;
  const uint64_t end = taken - held;
  const auto size = static_cast<uint64_t>(packet_size);
  const uint64_t oldest =
      end > framing_evidence_packets * size ? end - framing_evidence_packets * size : 0;
  // Newest pause first, those in the bytes already behind this packet included. A pause on a
  // packet boundary vouches for the framing. A sender held up inside a packet leaves a pause
  // anywhere, once; a framing that really is off shows the relay's own pauses, all at the same
  // place inside our packets, again and again. So pauses newer than the one that vouches may
  // stand, as long as no two of them fall at the same place. A watcher kept from the processor
  // as long as the window sees no pause at all, or a single one: no sign of a lost framing.
  std::array<bool, packet_size> stray_at{};
  std::optional<uint64_t> pause = port_.last_line_pause(UINT64_MAX);
  for (int looked = 0; pause && *pause >= oldest; ++looked) {
    if (looked == stray_pauses_looked_at) return false;  // pauses everywhere: noise
    const uint64_t place = (*pause + size - end % size) % size;
    if (place == 0) return true;
    if (stray_at[place]) return false;
    stray_at[place] = true;
    if (*pause == 0) break;
    pause = port_.last_line_pause(*pause - 1);
  }
  return true;
}

bool FrameSync::partial_packet_held() const {
  // Whole packets behind this one arrived together after a stall and are still in step.
  const auto size = static_cast<std::size_t>(assembler_.Size());
  return size > 0 && assembler_.Buffer().size() % size != 0;
}

void FrameSync::framing_timeout() {
  framing_when_quiet_ = false;
  if (!state_.accepting || state_.syncing || !partial_packet_held()) return;
  if (bytes_queued()) {
    // Bytes on their way: look again once the port has handed them over and the line is
    // quiet. Another full wait could meet the next packet on its way every time.
    framing_when_quiet_ = true;
    return;
  }
  const std::size_t held = assembler_.Buffer().size();
  if (held != framing_held_ || line_paused_after_packet() || line_agrees_with_framing()) {
    // The stream moved on: in step, a packet split where the port paused. Or the part held
    // began right after a pause of the line: the start of the relay's next packet, read with
    // it by a late turn of this thread each time. Or the line's latest pauses still vouch for
    // the framing: a sender held up just after a packet began, its pause missed by a watcher
    // as late as the sender.
    framing_held_ = held;
    framing_timer_.start();
    return;
  }
  TimeInterval();
}

void FrameSync::after_chunk() {
  if (framing_when_quiet_) framing_timeout();
  if (step_when_quiet_ && state_.syncing && !bytes_queued()) {
    step_when_quiet_ = false;
    TimeInterval();
  }
}

}  // namespace hxt
