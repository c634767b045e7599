#include "link/line_gaps.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "link/com_link.h"
#include "link/com_port.h"
#include "serial_test_support.h"

namespace hxt {
namespace {

using test::PtyPair;
using test::spin_until;

TEST(LineGaps, KeepsTheLatestPausesAndForgetsTheOldest) {
  LineGaps gaps(-1);
  EXPECT_FALSE(gaps.quiet_at(0));
  const auto at = LineGaps::Clock::now();
  constexpr uint64_t first_kept = 9;
  const uint64_t last = LineGaps::capacity + first_kept - 1;
  for (uint64_t i = 1; i <= last; ++i) gaps.note_quiet(24 * i, at);
  // The same pause seen again takes no second place.
  for (std::size_t i = 0; i < LineGaps::capacity; ++i) gaps.note_quiet(24 * last, at);

  EXPECT_TRUE(gaps.quiet_at(24 * last));
  EXPECT_TRUE(gaps.quiet_at(24 * first_kept));
  EXPECT_FALSE(gaps.quiet_at(24 * (first_kept - 1)));
  EXPECT_FALSE(gaps.quiet_at(24 * first_kept + 1));
  EXPECT_FALSE(gaps.quiet_at(24 * last + 24));

  // The latest pause at or before an offset, as far back as pauses are kept.
  EXPECT_EQ(gaps.last_pause_up_to(24 * last + 30), 24 * last);
  EXPECT_EQ(gaps.last_pause_up_to(24 * first_kept + 23), 24 * first_kept);
  EXPECT_EQ(gaps.last_pause_up_to(24 * first_kept - 1), std::nullopt);
}

TEST(LineGaps, ADetachedDeviceIsNotTouched) {
  LineGaps gaps(-1);
  char buffer[4];
  int got = 1;
  uint64_t offset = 0;
  int queued = 1;
  EXPECT_EQ(gaps.read(buffer, sizeof buffer, got), EBADF);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(gaps.purge(true, true), EBADF);
  EXPECT_EQ(gaps.purge(false, false), 0);
  EXPECT_EQ(gaps.sample(offset, queued), EBADF);
  EXPECT_EQ(gaps.taken(), 0u);
}

// A port open on a pseudo-terminal at 38400 baud, with a reader that counts what it is handed.
class ComPortLineGaps : public testing::Test {
 protected:
  void SetUp() override {
    port.SetPort(QString::fromStdString(pty.path()));
    port.SetBaudRate(br38400);
    reader.OnRxBuf = [this](const char*, int count) {
      received += static_cast<std::size_t>(count);
    };
    port.RegisterLink(&reader);
    port.Open();
  }
  void TearDown() override {
    port.Close();
    port.UnRegisterLink(&reader);
  }

  PtyPair pty;
  TComPort port;
  std::size_t received = 0;
  TComLink reader;
};

// The port's watcher notes where the line paused, in the offsets the reader reaches: also while
// this thread does not take in what was handed over, and across a purge.
TEST_F(ComPortLineGaps, PausesAreNotedWhereTheReaderWillFindThemThoughItIsLate) {
  pty.write(std::string(10, 'a'));
  ASSERT_TRUE(spin_until([&] { return received == 10; }));
  EXPECT_EQ(port.bytes_taken(), 10u);
  EXPECT_TRUE(port.line_quiet_at(10));

  // Two bursts with a pause between them while this thread is busy elsewhere: the watcher
  // waits for its hand-over and still sees both pauses.
  pty.write(std::string(6, 'b'));
  QThread::msleep(20);
  pty.write(std::string(8, 'c'));
  QThread::msleep(20);
  EXPECT_EQ(port.bytes_taken(), 10u);
  EXPECT_TRUE(port.line_quiet_at(16));
  EXPECT_TRUE(port.line_quiet_at(24));
  EXPECT_FALSE(port.line_quiet_at(20));
  ASSERT_TRUE(spin_until([&] { return received == 24; }));
  EXPECT_EQ(port.bytes_taken(), 24u);

  // Purged bytes count as taken: what follows keeps its offsets.
  pty.write(std::string(5, 'd'));
  ASSERT_TRUE(pty.wait_queued(5));
  QThread::msleep(20);
  port.PurgeBuffers(true, true);
  EXPECT_EQ(port.bytes_taken(), 29u);
  EXPECT_TRUE(port.line_quiet_at(29));
  // The hand-over of the purged bytes finds nothing to read; the next bytes get their own.
  QCoreApplication::processEvents();
  pty.write(std::string(3, 'e'));
  ASSERT_TRUE(spin_until([&] { return received == 27; }));
  EXPECT_EQ(port.bytes_taken(), 32u);
  ASSERT_TRUE(spin_until([&] { return port.line_quiet_at(32); }));

  // A new opening counts from the start again.
  port.Close();
  port.Open();
  EXPECT_EQ(port.bytes_taken(), 0u);
  EXPECT_FALSE(port.line_quiet_at(32));
}

// A sender of fixed-size blocks at line speed lets the watcher sleep through each block; a block
// of another size must still end in a pause of its own. (A sender thread held up by a busy
// machine may add pauses inside a block, so those are not looked at.)
TEST_F(ComPortLineGaps, BlocksAtLineSpeedPauseWhereTheyEndAlsoWhenTheirSizeChanges) {
  // 24-byte blocks make the watcher expect 24; then shorter and longer ones. Each pause is
  // longer than the quiet time (about 2.1 ms at 38400 baud).
  struct Block {
    std::size_t size;
    int pause_us;
  };
  const std::vector<Block> blocks = {{24, 8000}, {24, 8000}, {24, 8000}, {24, 8000},
                                     {10, 8000}, {24, 8000}, {24, 8000}, {24, 8000},
                                     {30, 8000}, {24, 8000}, {24, 8000}, {6, 8000}};
  std::vector<uint64_t> ends;
  uint64_t offset = 0;
  for (const Block& b : blocks) ends.push_back(offset += b.size);
  std::thread sender([&] {
    for (const Block& b : blocks) {
      for (std::size_t i = 0; i < b.size; ++i) {
        pty.write(std::string(1, 'x'));
        std::this_thread::sleep_for(std::chrono::microseconds(260));  // a character at 38400
      }
      std::this_thread::sleep_for(std::chrono::microseconds(b.pause_us));
    }
  });
  const bool all_in = spin_until([&] { return received == offset; });
  sender.join();
  ASSERT_TRUE(all_in);

  for (uint64_t end : ends) {
    EXPECT_TRUE(port.line_quiet_at(end)) << "after the block ending at " << end;
  }
}

}  // namespace
}  // namespace hxt
