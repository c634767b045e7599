/*
 * Tests Transmitter against a pseudo-terminal from Output::open_pty, read back through a raw,
 * non-blocking reader opened on its slave path. SetUp opens the reader and TearDown closes it.
 * drain gathers whatever arrives until 50 ms pass with nothing to read. The tests check three
 * things: a full line drops whole packets without blocking, paced bytes arrive whole and in order,
 * and chunked delivery arrives in a few reads.
 */
#include "relay_sim/transmitter.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "relay_sim/output.h"

namespace hxt::relay_sim {
namespace {

// A pseudo-terminal from the simulator, with a raw reader on its slave.
class TransmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    line = Output::open_pty();
    // O_NOCTTY stops the terminal from becoming the test's controlling terminal. O_NONBLOCK makes
    // read return at once, so all waiting happens in poll.
    reader = ::open(line->path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
  }
  void TearDown() override {
    if (reader >= 0) close(reader);
  }

  // Everything the reader can get now.
  std::string drain() {
    std::string got;
    char buf[4096];
    pollfd p{reader, POLLIN, 0};
    // Returns an empty string when nothing arrives within 50 ms, and the callers use that as their
    // signal to stop.
    while (poll(&p, 1, 50) > 0) {
      const ssize_t n = read(reader, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  std::unique_ptr<Output> line;
  int reader = -1;
};

TEST_F(TransmitterTest, AFullLineDropsWholePacketsInsteadOfBlocking) {
  Transmitter tx(*line, false);
  const std::string packet(24, '\x5A');
  int sent = 0;
  SendResult result = SendResult::complete;
  // The 100000 cap ends the loop even if the line never fills, and the assertion below then
  // reports it.
  while (result == SendResult::complete && sent < 100000) {
    result = tx.send(packet, now_ns());
    if (result == SendResult::complete) ++sent;
  }
  ASSERT_NE(result, SendResult::complete) << "the line never filled";
  // Once the line is full, a further send reports dropped instead of blocking.
  EXPECT_EQ(tx.send(packet, now_ns()), SendResult::dropped);

  // Once the reader takes what is queued, packets go through again.
  std::string got;
  // Calls drain again until one whole call finds nothing, so everything that was queued has been
  // read.
  while (true) {
    const std::string more = drain();
    if (more.empty()) break;
    got += more;
  }
  // Every packet counted as complete must have reached the reader.
  EXPECT_GE(got.size(), static_cast<size_t>(sent) * 24);
  EXPECT_EQ(tx.send(packet, now_ns()), SendResult::complete);
  // After draining, a single new packet arrives alone and unchanged.
  EXPECT_EQ(drain(), packet);
}

TEST_F(TransmitterTest, PacedBytesArriveWholeAndInOrder) {
  // The true argument turns on pacing. The 24 distinct bytes from 0xE0 upward make any reordering
  // or loss show.
  Transmitter tx(*line, true);
  std::string packet;
  for (int i = 0; i < 24; ++i) packet.push_back(static_cast<char>(0xE0 + i));
  ASSERT_EQ(tx.send(packet, now_ns()), SendResult::complete);
  EXPECT_EQ(tx.bytes_written(), 24);
  std::string got;
  while (got.size() < packet.size()) {
    const std::string more = drain();
    if (more.empty()) break;
    got += more;
  }
  EXPECT_EQ(got, packet);
}

TEST_F(TransmitterTest, ChunkedBytesKeepTheLineTimingButArriveInFewBursts) {
  // Three packets on the line 12.5 ms apart, start to start, through a 16 ms latency timer:
  // 31 ms of line time, so two or three deliveries where plain pacing makes 72.
  constexpr int64_t chunk_ns = 16'000'000;
  // 12.5 ms between packet starts is 80 packets a second.
  constexpr int64_t period_ns = 12'500'000;
  Transmitter tx(*line, true, chunk_ns);
  std::string sent;
  const int64_t start = now_ns();
  for (int p = 0; p < 3; ++p) {
    std::string packet;
    for (int i = 0; i < 24; ++i) packet.push_back(static_cast<char>(p * 24 + i));
    // For p = 0 the two times are start + 28.5 ms and start. For p = 2 they are start + 53.5 ms
    // and start + 25 ms.
    ASSERT_EQ(tx.send(packet, start + (p + 1) * period_ns + chunk_ns, start + p * period_ns),
              SendResult::complete);
    sent += packet;
  }
  EXPECT_EQ(tx.bytes_written(), 72);

  std::string got;
  int reads = 0;
  char buf[256];
  pollfd p{reader, POLLIN, 0};
  // Each read counts once however many bytes it returns, so at most three reads shows the 72 bytes
  // came in bursts rather than one byte at a time.
  while (got.size() < sent.size() && poll(&p, 1, 1000) > 0) {
    const ssize_t n = read(reader, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    ++reads;
  }
  EXPECT_EQ(got, sent);
  EXPECT_LE(reads, 3);
}

}  // namespace
}  // namespace hxt::relay_sim
