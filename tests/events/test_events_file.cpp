/*
 * Tests EventsFile together with format_event_time, which renders milliseconds since the epoch as
 * local ISO 8601 with the offset then in force, and events_file_name, which appends "_events.txt".
 * append writes tab-separated CRLF lines, adding the header only when it creates the file. The
 * fixture pins the time zone, makes a temporary folder and collects failure messages. Later tests
 * check that failed batches stay queued for retry, that a failure is reported once per episode,
 * that a symbolic link is refused, and that a short write leaves the file unchanged.
 */
#include "events/events_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hxt {
namespace {

namespace fs = std::filesystem;

constexpr int64_t aug25_120327_250_utc = 1787659407250;
constexpr int64_t jan05_080000_utc = 1767600000000;

using test::read_file;

// Event's fields in order are time, unit, kind, alarm and text.
Event trip_event(int64_t t, std::string text = "Earth Fault trip set") {
  return Event{t, "DX-410AU", EventKind::Trip, true, std::move(text)};
}

class EventsFileTest : public ::testing::Test {
 protected:
  // Stops a test whose temporary folder has no path before any file name is built from dir_.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  test::LocalTimeZone zone_{"Europe/Berlin"};
  test::TempFolder folder_{"hxt-events"};
  // Members initialize in declaration order, so folder_ must stay declared before dir_, which
  // reads it.
  const std::string dir_ = folder_.str();
  std::vector<std::string> failures_;
  // The callback captures this, so an EventsFile holding it must not outlive the fixture.
  EventsFile::FailureReport record_failures() {
    return [this](const std::string& message) { failures_.push_back(message); };
  }
};

TEST_F(EventsFileTest, TimesAreLocalIso8601WithTheOffsetInForce) {
  EXPECT_EQ(format_event_time(aug25_120327_250_utc), "2026-08-25T14:03:27.250+02:00");
  EXPECT_EQ(format_event_time(jan05_080000_utc), "2026-01-05T09:00:00.000+01:00");
  EXPECT_EQ(events_file_name("/logs/HXT8120"), "/logs/HXT8120_events.txt");
}

TEST_F(EventsFileTest, CreatedWithItsHeaderThenAppendedNeverTruncated) {
  const std::string path = events_file_name(dir_ + "/HXT8120");
  EventsFile file(path, record_failures());
  const std::vector<Event> first = {trip_event(aug25_120327_250_utc)};
  ASSERT_TRUE(file.append(first));
  // A second writer (the next run of the program) appends to what is there.
  EventsFile again(path, record_failures());
  const std::vector<Event> second = {
      Event{jan05_080000_utc, "", EventKind::Link, false, "Connected to\tttyUSB0\r\n"}};
  ASSERT_TRUE(again.append(second));
  EXPECT_EQ(read_file(path),
            "Time\tUnit\tKind\tEvent\r\n"
            "2026-08-25T14:03:27.250+02:00\tDX-410AU\tTrip\tEarth Fault trip set\r\n"
            "2026-01-05T09:00:00.000+01:00\t\tLink\tConnected to ttyUSB0  \r\n");
  EXPECT_TRUE(failures_.empty());
}

// Both refused batches stay queued; once the link is gone, retry creates a real file holding the
// header and two lines, three newlines, and the link's target is never touched.
TEST_F(EventsFileTest, RefusesASymbolicLinkAndKeepsTheEventsUntilItCanWrite) {
  const std::string target = dir_ + "/elsewhere.txt";
  std::ofstream(target) << "not ours\n";
  const std::string path = dir_ + "/HXT8120_events.txt";
  fs::create_symlink(target, path);
  EventsFile file(path, record_failures());
  const std::vector<Event> batch = {trip_event(aug25_120327_250_utc)};
  EXPECT_FALSE(file.append(batch));
  EXPECT_FALSE(file.append(batch));
  EXPECT_EQ(read_file(target), "not ours\n");
  ASSERT_EQ(failures_.size(), 1u);  // once per episode
  EXPECT_NE(failures_[0].find("symbolic link"), std::string::npos) << failures_[0];
  EXPECT_NE(failures_[0].find(path), std::string::npos);
  EXPECT_EQ(file.queued(), 2u);

  fs::remove(path);
  EXPECT_TRUE(file.retry());
  EXPECT_EQ(file.queued(), 0u);
  const std::string text = read_file(path);
  EXPECT_EQ(text.rfind("Time\tUnit\tKind\tEvent\r\n", 0), 0u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

// Trace: the missing folder is reported once across two failures; a success ends the episode;
// removing the folder starts a second report; a directory at the path during retry stays within
// that second episode, since nothing succeeded in between.
TEST_F(EventsFileTest, AFailureIsReportedOncePerEpisode) {
  const std::string folder = dir_ + "/logs";
  EventsFile file(folder + "/HXT8120_events.txt", record_failures());
  const std::vector<Event> batch = {trip_event(aug25_120327_250_utc)};
  EXPECT_FALSE(file.append(batch));
  EXPECT_FALSE(file.append(batch));
  EXPECT_EQ(failures_.size(), 1u);
  fs::create_directory(folder);
  EXPECT_TRUE(file.append(batch));  // the episode ends; nothing was lost
  EXPECT_EQ(std::count(failures_.begin(), failures_.end(), failures_[0]), 1);
  fs::remove_all(folder);
  EXPECT_FALSE(file.append(batch));
  EXPECT_EQ(failures_.size(), 2u);
  EXPECT_NE(failures_[1].find("No such file or directory"), std::string::npos) << failures_[1];

  fs::create_directory(folder);
  const std::string dir_path = folder + "/HXT8120_events.txt";
  fs::create_directory(dir_path);  // not a regular file
  EXPECT_FALSE(file.retry());
  EXPECT_EQ(failures_.size(), 2u);  // still the same episode
}

// The file may only fill up to `room` bytes beyond its length: the write comes up short.
TEST_F(EventsFileTest, AShortWriteLeavesTheFileAsItWas) {
  const std::string path = dir_ + "/HXT8120_events.txt";
  {
    EventsFile file(path);
    const std::vector<Event> one = {trip_event(aug25_120327_250_utc)};
    ASSERT_TRUE(file.append(one));
  }
  const std::string before = read_file(path);
  // Forked so the file-size limit applies to the child only.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Each event line carries a 29-character time stamp, so 20 bytes cannot hold even one of the
    // two lines.
    const rlim_t room = static_cast<rlim_t>(before.size() + 20);
    rlimit limit{room, room};
    // Exit code 255 marks a failed setup and is rejected by the parent.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(255);
    int reports = 0;
    EventsFile file(path, [&reports](const std::string&) { ++reports; });
    const std::vector<Event> batch = {trip_event(aug25_120327_250_utc, "Resistor Fault trip set"),
                                      trip_event(aug25_120327_250_utc)};
    const bool ok = file.append(batch);
    ::_exit((ok ? 1 : 0) | (reports << 1) | (file.queued() << 3));
  }
  // The child packs its result as bit 0 written, bits 1-2 report count and bits 3 and up the queue
  // length; not written, one report and two queued give 0 | 2 | 16 = 18.
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  ASSERT_NE(code, 255);
  EXPECT_EQ(code & 1, 0);         // not written
  EXPECT_EQ((code >> 1) & 3, 1);  // reported once
  EXPECT_EQ(code >> 3, 2);        // both events still queued
  // Byte for byte as before: no partial line was left behind.
  EXPECT_EQ(read_file(path), before);
}

}  // namespace
}  // namespace hxt
