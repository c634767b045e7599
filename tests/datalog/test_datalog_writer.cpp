/*
 * Drives DatalogWriter::write_line against real files in a fresh temporary folder and compares
 * each day's file byte for byte. Each call gets the working settings, a sample status record,
 * model and firmware strings, a pending-header flag and a local time. The month and day of that
 * time choose the file, which is the base name plus _MMDD.txt. The tests fix when the header block
 * is written. They also expect a failed write to fire the error callback once, leave the file as
 * it was, keep the flag, and let the next write retry. Short writes are forced in a forked child
 * under a file-size limit.
 */
#include "datalog/datalog_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sample_record.h"

namespace hxt {
namespace {

// Exact header block the writer must emit. It is a blank CRLF line, a title holding the model and
// firmware strings given to write_line, then the tab-separated column names, all ending in CRLF.
const std::string header_v0 =
    "\r\n"
    "Data File for DX-410, Firmware Version: 5\r\n"
    "Time\tGF Time (s)\tGF Setting (%)\tPulse Time (s)\tNGR Cal (ohms)\tNGR Current (%)\t"
    "NGR Voltage (%)\tNGR Change (ohms)\tRelay Status (int)\tSwitches (int)\tRecordHead\t"
    "Net Mode\tNet GF Time\tNet GF Setting\tNet Pulse Time\tNet Switches\t"
    "Trip Status (hex)\tSetPoint Status (hex)\tPort A (hex)\tPort G (hex)\tPort H (hex)\r\n";

// Columns that follow the time stamp for test::sample_record as the writer formats them. Each
// value is preceded by a tab, twenty in all, matching the twenty names after Time in the header.
const std::string sample_values =
    "\t0.1\t10\t1.0\t250\t12\t3\t-2\t0\t0\t1\t2\t3\t4\t5\t6\t00\t00\t1A\t80\t00\r\n";

// Builds one expected data line: the HH:MM:SS text followed directly by the sample columns, so the
// time field has no leading tab.
std::string line_at(const char* time) {
  return time + sample_values;
}

// Reads in binary so CRLF endings are compared unchanged. A file that cannot be opened reads as an
// empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  // The temporary stream is flushed and closed at the end of this statement, so the content is on
  // disk before the writer under test opens the path.
  std::ofstream(path, std::ios::binary) << text;
}

class DatalogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place and creates the folder, giving every test its own empty
    // folder. FileName gets no date suffix, because write_line appends it.
    std::string pattern = (std::filesystem::temp_directory_path() / "hxt-datalog-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    settings_.FileName = dir_ + "/HXT8120";
    record_ = test::sample_record();
  }
  // Removes recursively, which also clears the nested folders built by the long-name test.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Fixed model and firmware strings that header_v0 expects. pending is read and updated in place,
  // and the result says whether the line reached the file.
  bool write(bool& pending, LocalDateTime now) {
    return writer_.write_line(settings_, record_, "DX-410", "Firmware Version: 5", pending, now);
  }

  // Day file for an MMDD text: with the default FileName, "0825" gives FileName + "_0825.txt".
  std::string day_file(const char* mmdd) const { return settings_.FileName + "_" + mmdd + ".txt"; }

  std::string dir_;
  WorkingSettings settings_;
  StatusRecord record_;
  int errors_ = 0;
  // Declared after errors_, so the counter is initialised before the writer whose callback
  // increments it.
  DatalogWriter writer_{[this] { ++errors_; }};
};

// Fields run month, day, hour, minute, second: this value writes to the _0825 file with the time
// 14:03:27.
constexpr LocalDateTime aug25_140327{8, 25, 14, 3, 27};
constexpr LocalDateTime aug25_140332{8, 25, 14, 3, 32};

TEST_F(DatalogWriterTest, NewFileStartsWithHeaderBlockAndLaterLinesFollowWithoutOne) {
  bool pending = false;
  ASSERT_TRUE(write(pending, aug25_140327));
  // The header came from the file being new, not from the flag, so the flag stays false.
  EXPECT_FALSE(pending);
  ASSERT_TRUE(write(pending, aug25_140332));
  EXPECT_EQ(read_file(day_file("0825")), header_v0 + line_at("14:03:27") + line_at("14:03:32"));
  EXPECT_EQ(errors_, 0);
}

TEST_F(DatalogWriterTest, ExistingDayFileIsAppendedToWithHeaderOnlyWhenPending) {
  // An existing file with a different header is appended to as it stands. It is not checked or
  // rewritten.
  const std::string older =
      "\r\nData File for DX-410HV, Firmware Version: 2\r\nTime\r\n09:00:00\r\n";
  write_file(day_file("0825"), older);
  bool pending = true;  // just connected
  ASSERT_TRUE(write(pending, aug25_140327));
  EXPECT_FALSE(pending);
  ASSERT_TRUE(write(pending, aug25_140332));
  EXPECT_EQ(read_file(day_file("0825")),
            older + header_v0 + line_at("14:03:27") + line_at("14:03:32"));
}

TEST_F(DatalogWriterTest, ExistingDayFileWithoutPendingHeaderGetsJustTheLine) {
  write_file(day_file("0825"), "older\r\n");
  bool pending = false;
  ASSERT_TRUE(write(pending, aug25_140327));
  EXPECT_EQ(read_file(day_file("0825")), "older\r\n" + line_at("14:03:27"));
}

// The second time falls on a new date, so it names a new file. That file gets its own header even
// though the first write already cleared pending.
TEST_F(DatalogWriterTest, MidnightStartsTheNextDaysFileWithItsOwnHeader) {
  bool pending = true;
  ASSERT_TRUE(write(pending, LocalDateTime{12, 31, 23, 59, 59}));
  ASSERT_TRUE(write(pending, LocalDateTime{1, 1, 0, 0, 4}));
  EXPECT_FALSE(pending);
  EXPECT_EQ(read_file(day_file("1231")), header_v0 + line_at("23:59:59"));
  EXPECT_EQ(read_file(day_file("0101")), header_v0 + line_at("00:00:04"));
}

TEST_F(DatalogWriterTest, UnopenablePathsFailWithErrorAndKeepTheHeaderFlag) {
  write_file(dir_ + "/plain", "not a folder");
  // A folder sitting at the exact day-file name makes opening that name fail.
  std::filesystem::create_directory(dir_ + "/HXT8120_0825.txt");
  struct Case {
    const char* what;
    std::string base;
  };
  // Every case is tried with pending false and then true. The write must fail, fire the callback
  // once and leave the flag as given.
  for (const Case& c : {Case{"missing folder", dir_ + "/missing/HXT8120"},
                        Case{"parent is a regular file", dir_ + "/plain/HXT8120"},
                        Case{"day file is a folder", dir_ + "/HXT8120"},
                        Case{"zero byte in the name", dir_ + std::string("/HX\0T", 5)}}) {
    settings_.FileName = c.base;
    for (bool pending : {false, true}) {
      errors_ = 0;
      bool flag = pending;
      EXPECT_FALSE(write(flag, aug25_140327)) << c.what;
      EXPECT_EQ(errors_, 1) << c.what;
      EXPECT_EQ(flag, pending) << c.what;
    }
  }
  // The regular file that stood in as a parent folder must be untouched.
  EXPECT_EQ(read_file(dir_ + "/plain"), "not a folder");
  // Cutting the name at the zero byte would have created this file. Its absence shows the name was
  // refused as a whole.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/HX_0825.txt"));
}

TEST_F(DatalogWriterTest, FileLockedByAnotherProgramFailsUntilReleased) {
  const std::string path = day_file("0825");
  write_file(path, "older\r\n");
  int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A non-blocking exclusive flock held by another open file description. The writer's own attempt
  // must fail rather than wait.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

  bool pending = true;
  EXPECT_FALSE(write(pending, aug25_140327));
  EXPECT_EQ(errors_, 1);
  EXPECT_TRUE(pending);
  EXPECT_EQ(read_file(path), "older\r\n");

  ::close(other);
  // Closing other releases its flock. pending survived the failure, so the retry adds the header
  // to the old content, and errors_ staying at 1 shows a success fires no callback.
  EXPECT_TRUE(write(pending, aug25_140332));
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(read_file(path), "older\r\n" + header_v0 + line_at("14:03:32"));
}

// The limit counts characters, as the datalog settings dialog and the stored preferences do: a
// name of 244 two-byte characters is logged to, not refused for its 488 bytes.
TEST_F(DatalogWriterTest, BaseNameOf244CharactersIsAcceptedAnd245RefusedWhateverTheirBytes) {
  for (const std::string filler : {"n", "\xC3\xBC"}) {
    SCOPED_TRACE(filler);
    // Keep every path component within the file system's 255-byte name limit.
    std::string base = dir_ + "/" + std::to_string(filler.size());
    ASSERT_TRUE(std::filesystem::create_directory(base));
    // The count starts from the byte length of the folder path, taken as one character per byte.
    // From then on each filler adds one character whatever its byte size.
    std::size_t characters = base.size();
    const auto add = [&](std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) base += filler;
      characters += n;
    };
    // Adds folders of 99 fillers while more than 100 characters remain, keeping each component
    // well under 255 bytes even with two-byte fillers. For example, a start at 30 goes 130, 230,
    // then a slash makes 231 and add(13) reaches the limit.
    while (datalog_base_name_max - characters > 100) {
      base += "/";
      ++characters;
      add(99);
      ASSERT_TRUE(std::filesystem::create_directory(base));
    }
    base += "/";
    ++characters;
    add(datalog_base_name_max - characters);
    // The limit itself must be 244, so this name sits exactly on it.
    ASSERT_EQ(characters, 244u);

    // errors_ carries over between the two filler runs, so the check is relative.
    const int errors_before = errors_;
    bool pending = true;
    settings_.FileName = base;
    EXPECT_TRUE(write(pending, aug25_140327));
    EXPECT_EQ(read_file(base + "_0825.txt"), header_v0 + line_at("14:03:27"));

    pending = true;
    // One more filler makes 245 characters. The write is refused before any file exists, one error
    // is reported and pending stays set.
    settings_.FileName = base + filler;
    EXPECT_FALSE(write(pending, aug25_140332));
    EXPECT_EQ(errors_, errors_before + 1);
    EXPECT_TRUE(pending);
    EXPECT_FALSE(std::filesystem::exists(base + filler + "_0825.txt"));
  }
}

// A child write's result, rebuilt from the bits of its exit status.
struct ChildOutcome {
  bool written;
  bool pending;
  int errors;
};

// Writes one line in a child process whose file-size limit lets the day's file grow by only
// `room` bytes, so the kernel cuts the write short.
ChildOutcome write_with_room(const WorkingSettings& settings, const StatusRecord& record,
                             const std::string& path, off_t room, bool pending) {
  struct stat st {};
  // RLIMIT_FSIZE is an absolute size, so the limit is the current length plus room. A missing file
  // counts as length 0.
  const off_t length = ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit comes back short or fails with EFBIG instead of
    // killing the child.
    rlimit limit{static_cast<rlim_t>(length + room), static_cast<rlim_t>(length + room)};
    // 255 marks a setrlimit failure. The packed bits below never exceed 15, so they cannot produce
    // it.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(255);
    int errors = 0;
    // The child has its own writer and counter. The parent's fixture writer and errors_ stay
    // untouched.
    DatalogWriter writer([&errors] { ++errors; });
    // _exit skips destructors, so the child runs no test teardown and does not remove the shared
    // folder. Bit 0 is the result, bit 1 the flag, and bits 2 and 3 the error count capped at 3.
    bool ok =
        writer.write_line(settings, record, "DX-410", "Firmware Version: 5", pending, aug25_140327);
    ::_exit((ok ? 1 : 0) | (pending ? 2 : 0) | (std::min(errors, 3) << 2));
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  // Unpacks the bits as the child packed them. A child killed by a signal fails the WIFEXITED
  // check.
  const int code = WEXITSTATUS(status);
  EXPECT_NE(code, 255) << "setrlimit failed in the child";
  return {(code & 1) != 0, (code & 2) != 0, (code >> 2) & 3};
}

TEST_F(DatalogWriterTest, ShortWriteCutsTheFileBackAndKeepsTheHeaderPending) {
  const std::string path = day_file("0825");
  // Room for nothing, for part of the header block, and for the header but not the whole line.
  for (off_t room : {off_t{0}, off_t{10}, static_cast<off_t>(header_v0.size() + 5)}) {
    // Reset for each room size, so every case starts from the same seven bytes.
    write_file(path, "older\r\n");
    ChildOutcome child = write_with_room(settings_, record_, path, room, true);
    EXPECT_FALSE(child.written) << "room " << room;
    EXPECT_TRUE(child.pending) << "room " << room;
    EXPECT_EQ(child.errors, 1) << "room " << room;
    EXPECT_EQ(read_file(path), "older\r\n") << "room " << room;

    // The retry takes the child's flag, as a caller keeps it from one write to the next.
    bool pending = child.pending;
    ASSERT_TRUE(write(pending, aug25_140332));
    EXPECT_EQ(read_file(path), "older\r\n" + header_v0 + line_at("14:03:32"));
  }
}

TEST_F(DatalogWriterTest, NewFileWhoseFirstWriteFailsStillGetsItsHeader) {
  const std::string path = day_file("0825");
  // No file exists yet and pending is false. With zero room nothing can be written.
  ChildOutcome child = write_with_room(settings_, record_, path, 0, false);
  EXPECT_FALSE(child.written);
  EXPECT_EQ(child.errors, 1);
  // An empty string stands for both an empty file and no file, since read_file gives the same for
  // either.
  EXPECT_EQ(read_file(path), "");

  bool pending = child.pending;
  // The retry must still produce the header, whatever the child left behind.
  ASSERT_TRUE(write(pending, aug25_140332));
  EXPECT_EQ(read_file(path), header_v0 + line_at("14:03:32"));
}

// The callback calls write_line twice while its box is up, the way packets arrive during a modal
// event loop. The test expects should_report to refuse those nested failures until report_closed,
// so one outer failure gives one box and the next outer failure gives a second.
TEST_F(DatalogWriterTest, ErrorGateShowsOneBoxWhileRetriesFailBehindIt) {
  settings_.FileName = dir_ + "/missing/HXT8120";
  DatalogErrorGate gate;
  int boxes = 0;
  bool pending = true;
  // Set after construction because the callback needs the writer it belongs to.
  DatalogWriter* self = nullptr;
  DatalogWriter writer([&] {
    if (!gate.should_report()) return;
    ++boxes;
    // Packets keep arriving while the modal box runs its event loop.
    EXPECT_FALSE(self->write_line(settings_, record_, "DX-410", "Firmware Version: 5", pending,
                                  aug25_140332));
    EXPECT_FALSE(self->write_line(settings_, record_, "DX-410", "Firmware Version: 5", pending,
                                  aug25_140332));
    gate.report_closed();
  });
  self = &writer;
  EXPECT_FALSE(writer.write_line(settings_, record_, "DX-410", "Firmware Version: 5", pending,
                                 aug25_140327));
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(writer.write_line(settings_, record_, "DX-410", "Firmware Version: 5", pending,
                                 aug25_140327));
  EXPECT_EQ(boxes, 2);
  // The header stays pending through every failed attempt, nested or not.
  EXPECT_TRUE(pending);
}

TEST(LocalDateTime, TakesCalendarMonthFromTm) {
  // std::tm counts months from 0, so tm_mon 7 must become month 8. Day and time fields pass
  // through unchanged.
  std::tm tm{};
  tm.tm_mon = 7;  // August
  tm.tm_mday = 25;
  tm.tm_hour = 14;
  tm.tm_min = 3;
  tm.tm_sec = 27;
  LocalDateTime t = to_local_date_time(tm);
  EXPECT_EQ(t.month, 8);
  EXPECT_EQ(t.day, 25);
  EXPECT_EQ(t.hour, 14);
  EXPECT_EQ(t.minute, 3);
  EXPECT_EQ(t.second, 27);
}

}  // namespace
}  // namespace hxt
