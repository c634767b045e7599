#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "link/com_port.h"
#include "link/com_error.h"
#include "serial_test_support.h"

namespace hxt {
namespace {

using test::PtyPair;
using test::spin_until;
using test::thread_count;

const std::string relay_packet(
    "\x00\x03\x11\x13\xFF\x80\x7F\x0A\x0D\x1B\x04\x1A"
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0B\x0C\xFE",
    24);

// A port on a pseudo-terminal with a link that keeps every chunk it is given.
struct Receiver {
  explicit Receiver(TSyncMethod sync = smThreadSync) {
    port.SetPort(QString::fromStdString(pty.path()));
    port.SetBaudRate(br38400);
    port.SetSyncMethod(sync);
    link.OnRxBuf = [this](const char* buffer, int count) {
      chunks.emplace_back(buffer, count);
      threads.push_back(QThread::currentThread());
    };
    port.RegisterLink(&link);
  }
  ~Receiver() { port.UnRegisterLink(&link); }

  std::string received() const {
    std::string all;
    for (const std::string& c : chunks) all += c;
    return all;
  }

  PtyPair pty;
  TComPort port;
  TComLink link;
  std::vector<std::string> chunks;
  std::vector<QThread*> threads;
};

TEST(ComPortEvents, QueuedBytesArriveWholeAtTheLinkOnTheUserInterfaceThread) {
  Receiver r;
  std::vector<std::string> order;
  r.port.OnRxBuf = [&](TCustomComPort&, const char*, int count) {
    order.push_back("port " + std::to_string(count));
  };
  r.link.OnRx = [&](bool on) { order.push_back(on ? "receiving" : "idle"); };
  r.pty.write(relay_packet);
  ASSERT_TRUE(r.pty.wait_queued(24));

  r.port.Open();
  ASSERT_TRUE(spin_until([&] { return !r.chunks.empty(); }));
  EXPECT_EQ(r.chunks, std::vector<std::string>{relay_packet});
  EXPECT_EQ(r.threads, std::vector<QThread*>{QCoreApplication::instance()->thread()});
  EXPECT_EQ(order, (std::vector<std::string>{"receiving", "idle", "port 24"}));

  // Bytes that come while the port is open follow, in order, on the same thread.
  r.pty.write("later bytes");
  ASSERT_TRUE(spin_until([&] { return r.received().size() == 24 + 11; }));
  EXPECT_EQ(r.received(), relay_packet + "later bytes");
  for (QThread* t : r.threads) EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

// Writes bytes one at a time, each after a pause, as a relay's UART sends them.
class PacedWriter {
 public:
  PacedWriter(const PtyPair& pty, std::string bytes, std::chrono::microseconds pause)
      : thread_([this, &pty, bytes = std::move(bytes), pause] {
          for (std::size_t i = 0; i < bytes.size() && !stop; ++i) {
            std::this_thread::sleep_for(pause);
            pty.write(bytes.substr(i, 1));
            ++written;
          }
        }) {}
  ~PacedWriter() { finish(); }
  PacedWriter(const PacedWriter&) = delete;
  PacedWriter& operator=(const PacedWriter&) = delete;

  // Stops early if not done yet; answers how many bytes were written.
  std::size_t finish() {
    stop = true;
    if (thread_.joinable()) thread_.join();
    return written;
  }

 private:
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> written{0};
  std::thread thread_;
};

// A byte every 0.25 ms, faster than a line at 9600 baud carries them, on which the line counts
// as quiet only after 8 ms: the pauses are far from quiet even on a busy machine.
constexpr std::chrono::microseconds byte_pause{250};

TEST(ComPortEvents, BytesThatComeOneAtATimeAreHandedOverTogether) {
  Receiver r;
  r.port.SetBaudRate(br9600);
  r.port.Open();
  // The whole packet comes well within the longest wait.
  PacedWriter writer(r.pty, relay_packet, byte_pause);
  ASSERT_TRUE(spin_until([&] { return r.received().size() == relay_packet.size(); }));
  EXPECT_EQ(r.received(), relay_packet);
  EXPECT_LE(r.chunks.size(), 3u);
}

TEST(ComPortEvents, ASingleByteIsHandedOverOnceTheLineIsQuiet) {
  Receiver r;
  r.port.Open();
  r.pty.write("x");
  ASSERT_TRUE(spin_until([&] { return !r.chunks.empty(); }));
  EXPECT_EQ(r.chunks, std::vector<std::string>{"x"});
}

TEST(ComPortEvents, AStreamWithoutPausesIsHandedOverWhileItLasts) {
  Receiver r;
  r.port.SetBaudRate(br9600);
  r.port.Open();
  std::string stream;
  for (int i = 0; i < 5000; ++i) stream += relay_packet;  // far longer than the spin below
  PacedWriter writer(r.pty, stream, byte_pause);
  // The line never falls quiet; the longest wait hands the bytes over all the same.
  ASSERT_TRUE(spin_until([&] { return r.chunks.size() >= 3; }));
  const std::size_t written = writer.finish();
  // What the writer wrote also comes through, whole and in order.
  ASSERT_TRUE(spin_until([&] { return r.received().size() == written; }));
  EXPECT_EQ(r.received(), stream.substr(0, written));
  EXPECT_LT(r.chunks.size() * 8, written);
}

TEST(ComPortEvents, WithoutAReaderOnlyNewArrivalsAreCounted) {
  Receiver r;
  r.link.OnRxBuf = nullptr;
  std::vector<int> counts;
  r.port.OnRxChar = [&](TCustomComPort&, int count) { counts.push_back(count); };
  r.port.Open();

  r.pty.write("12345");
  ASSERT_TRUE(spin_until([&] { return !counts.empty(); }));
  r.pty.write("678");
  ASSERT_TRUE(spin_until([&] { return counts.back() == 8; }));
  // The unread bytes were not reported again while nothing new came.
  EXPECT_EQ(counts, (std::vector<int>{5, 8}));
  EXPECT_EQ(r.port.QueuedInputCount(), 8);

  // Once the queue is emptied, the next byte is news again.
  r.port.PurgeBuffers(true, false);
  r.pty.write("9");
  ASSERT_TRUE(spin_until([&] { return counts.back() == 1; }));
  EXPECT_EQ(counts, (std::vector<int>{5, 8, 1}));
}

// Calls Close from the event loop at the moment the watcher's hand-over is the next event,
// as when the user closes the window while a dispatch waits in the queue.
class CloseBeforeHandOver : public QObject {
 public:
  explicit CloseBeforeHandOver(TCustomComPort& port) : port_(port) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (closed || event->type() < QEvent::User) return false;
    port_.Close();
    closed = true;
    return true;
  }
  bool closed = false;

 private:
  TCustomComPort& port_;
};

TEST(ComPortEvents, CloseRunsAQueuedDispatchWithTheDeviceStillOpen) {
  Receiver r;
  bool open_during_dispatch = false;
  int queued_during_dispatch = -1;
  r.link.OnRxBuf = [&](const char* buffer, int count) {
    r.chunks.emplace_back(buffer, count);
    open_during_dispatch = r.port.Connected();
    queued_during_dispatch = r.port.QueuedInputCount();
  };
  r.port.Open();
  CloseBeforeHandOver closer(r.port);
  QCoreApplication::instance()->installEventFilter(&closer);

  r.pty.write(relay_packet);
  ASSERT_TRUE(spin_until([&] { return closer.closed; }));
  QCoreApplication::instance()->removeEventFilter(&closer);

  EXPECT_FALSE(r.port.Connected());
  EXPECT_EQ(r.received(), relay_packet);
  EXPECT_TRUE(open_during_dispatch);
  EXPECT_EQ(queued_during_dispatch, 0);
}

TEST(ComPortEvents, AHandlerCanCloseThePortItIsCalledFrom) {
  Receiver r;
  const int threads = thread_count();
  r.link.OnRxBuf = [&](const char* buffer, int count) {
    r.chunks.emplace_back(buffer, count);
    r.port.Close();
  };
  r.port.Open();
  r.pty.write(relay_packet);
  ASSERT_TRUE(spin_until([&] { return !r.port.Connected(); }));
  EXPECT_EQ(r.received(), relay_packet);
  // The watcher, let go by Close, ends once the dispatch has returned.
  EXPECT_TRUE(spin_until([&] { return thread_count() == threads; }));

  // The device was released and can be opened again.
  r.link.OnRxBuf = [&](const char* buffer, int count) { r.chunks.emplace_back(buffer, count); };
  r.port.Open();
  r.pty.write("again");
  ASSERT_TRUE(spin_until([&] { return r.received().size() == 24 + 5; }));
  EXPECT_EQ(r.received(), relay_packet + "again");
}

TEST(ComPortEvents, AHandlerExceptionEndsTheWatcherButTheDeviceStaysOpen) {
  Receiver r;
  const int threads = thread_count();
  int calls = 0;
  r.link.OnRxBuf = [&](const char*, int) {
    ++calls;
    throw std::runtime_error("handler failed");
  };
  r.port.Open();
  EXPECT_EQ(thread_count(), threads + 1);
  r.pty.write(relay_packet);
  ASSERT_TRUE(spin_until([&] { return calls == 1; }));
  ASSERT_TRUE(spin_until([&] { return thread_count() == threads; }));

  r.pty.write("unseen");
  ASSERT_TRUE(r.pty.wait_queued(6));
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(r.port.Connected());
  EXPECT_EQ(r.port.QueuedInputCount(), 6);
  r.port.Close();
  EXPECT_FALSE(r.port.Connected());
}

double process_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

TEST(ComPortEvents, AHangUpEndsTheWatcherAndLeavesTheProcessIdle) {
  Receiver r;
  const int threads = thread_count();
  r.port.Open();
  r.pty.write(relay_packet);
  ASSERT_TRUE(spin_until([&] { return r.received() == relay_packet; }));

  r.pty.close_master();
  ASSERT_TRUE(spin_until([&] { return thread_count() == threads; }));
  EXPECT_TRUE(r.port.Connected());

  const double before = process_cpu_seconds();
  QEventLoop idle;
  QTimer::singleShot(1000, &idle, &QEventLoop::quit);
  idle.exec();
  EXPECT_LT(process_cpu_seconds() - before, 0.05);

  r.port.Close();
  EXPECT_FALSE(r.port.Connected());
}

TEST(ComPortEvents, WindowSyncHandsEachEventOverAndGoesOnAfterAHandlerException) {
  Receiver r(smWindowSync);
  bool thrown = false;
  r.link.OnRxBuf = [&](const char* buffer, int count) {
    r.chunks.emplace_back(buffer, count);
    r.threads.push_back(QThread::currentThread());
    if (!thrown) {
      thrown = true;
      throw std::runtime_error("handler failed");
    }
  };
  r.port.Open();
  r.pty.write(relay_packet);

  // Until the application's exception display exists, the exception leaves the event loop.
  bool caught = false;
  for (QDeadlineTimer guard(10000); !caught && !guard.hasExpired(); QThread::msleep(1)) {
    try {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } catch (const std::runtime_error&) {
      caught = true;
    }
  }
  ASSERT_TRUE(caught);

  r.pty.write("after");
  ASSERT_TRUE(spin_until([&] { return r.received() == relay_packet + "after"; }));
  for (QThread* t : r.threads) EXPECT_EQ(t, QCoreApplication::instance()->thread());
  r.port.Close();
}

TEST(ComPortEvents, WithoutHandOverEventsRunOnTheWatcherThread) {
  Receiver r(smNone);
  std::atomic<QThread*> thread{nullptr};
  std::atomic<int> count{0};
  r.link.OnRxBuf = [&](const char*, int n) {
    thread = QThread::currentThread();
    count += n;
  };
  r.port.Open();
  r.pty.write(relay_packet);
  ASSERT_TRUE(spin_until([&] { return count == 24; }));
  EXPECT_NE(thread.load(), QCoreApplication::instance()->thread());
  r.port.Close();
}

}  // namespace
}  // namespace hxt
