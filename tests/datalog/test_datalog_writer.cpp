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
#include "settings/preferences.h"

namespace hxt {
namespace {

const std::string header_v0 =
    "\r\n"
    "Data File for DX-410, Firmware Version: 5\r\n"
    "Time\tGF Time (s)\tGF Setting (%)\tPulse Time (s)\tNGR Cal (ohms)\tNGR Current (%)\t"
    "NGR Voltage (%)\tNGR Change (ohms)\tRelay Status (int)\tSwitches (int)\tRecordHead\t"
    "Net Mode\tNet GF Time\tNet GF Setting\tNet Pulse Time\tNet Switches\t"
    "Trip Status (hex)\tSetPoint Status (hex)\tPort A (hex)\tPort G (hex)\tPort H (hex)\r\n";

const std::string sample_values =
    "\t0.1\t10\t1.0\t250\t12\t3\t-2\t0\t0\t1\t2\t3\t4\t5\t6\t00\t00\t1A\t80\t00\r\n";

std::string line_at(const char* time) {
  return time + sample_values;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class DatalogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "hxt-datalog-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    settings_.FileName = dir_ + "/HXT8120";
    record_ = test::sample_record();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  bool write(bool& pending, LocalDateTime now) {
    return writer_.write_line(settings_, record_, "DX-410", "Firmware Version: 5", pending, now);
  }

  std::string day_file(const char* mmdd) const { return settings_.FileName + "_" + mmdd + ".txt"; }

  std::string dir_;
  WorkingSettings settings_;
  StatusRecord record_;
  int errors_ = 0;
  DatalogWriter writer_{[this] { ++errors_; }};
};

constexpr LocalDateTime aug25_140327{8, 25, 14, 3, 27};
constexpr LocalDateTime aug25_140332{8, 25, 14, 3, 32};

TEST_F(DatalogWriterTest, NewFileStartsWithHeaderBlockAndLaterLinesFollowWithoutOne) {
  bool pending = false;
  ASSERT_TRUE(write(pending, aug25_140327));
  EXPECT_FALSE(pending);
  ASSERT_TRUE(write(pending, aug25_140332));
  EXPECT_EQ(read_file(day_file("0825")), header_v0 + line_at("14:03:27") + line_at("14:03:32"));
  EXPECT_EQ(errors_, 0);
}

TEST_F(DatalogWriterTest, ExistingDayFileIsAppendedToWithHeaderOnlyWhenPending) {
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
  std::filesystem::create_directory(dir_ + "/HXT8120_0825.txt");
  struct Case {
    const char* what;
    std::string base;
  };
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
      EXPECT_FALSE(writer_.failure_reason().empty()) << c.what;
    }
  }
  settings_.FileName = dir_ + "/missing/HXT8120";
  bool pending = false;
  EXPECT_FALSE(write(pending, aug25_140327));
  EXPECT_EQ(writer_.failure_reason(),
            dir_ + "/missing/HXT8120_0825.txt: No such file or directory");
  EXPECT_EQ(read_file(dir_ + "/plain"), "not a folder");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/HX_0825.txt"));
}

// A link at the day's file name would send every line to whatever it points at; it is refused
// like a file that cannot be opened, and the reason names the link.
TEST_F(DatalogWriterTest, SymbolicLinkAtTheDayFileIsRefusedAndItsTargetUntouched) {
  const std::string target = dir_ + "/elsewhere.txt";
  write_file(target, "keep\r\n");
  struct Case {
    const char* what;
    std::string points_to;
  };
  for (const Case& c :
       {Case{"link to a file", target}, Case{"dangling link", dir_ + "/gone.txt"}}) {
    std::filesystem::remove(day_file("0825"));
    std::filesystem::create_symlink(c.points_to, day_file("0825"));
    for (bool pending : {false, true}) {
      errors_ = 0;
      bool flag = pending;
      std::string reason_at_error;
      DatalogWriter writer([&] {
        ++errors_;
        reason_at_error = writer.failure_reason();
      });
      EXPECT_FALSE(writer.write_line(settings_, record_, "DX-410", "Firmware Version: 5", flag,
                                     aug25_140327))
          << c.what;
      EXPECT_EQ(errors_, 1) << c.what;
      EXPECT_EQ(flag, pending) << c.what;
      EXPECT_EQ(reason_at_error,
                day_file("0825") + " is a symbolic link; the datalog does not follow links.")
          << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(day_file("0825"))) << c.what;
  }
  EXPECT_EQ(read_file(target), "keep\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/gone.txt"));

  // Once the link is replaced by a plain file, lines go to it again.
  std::filesystem::remove(day_file("0825"));
  bool pending = false;
  EXPECT_TRUE(write(pending, aug25_140327));
  EXPECT_EQ(read_file(day_file("0825")), header_v0 + line_at("14:03:27"));
  EXPECT_TRUE(writer_.failure_reason().empty());
}

TEST_F(DatalogWriterTest, FileLockedByAnotherProgramFailsUntilReleased) {
  const std::string path = day_file("0825");
  write_file(path, "older\r\n");
  int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

  bool pending = true;
  EXPECT_FALSE(write(pending, aug25_140327));
  EXPECT_EQ(errors_, 1);
  EXPECT_TRUE(pending);
  EXPECT_EQ(read_file(path), "older\r\n");

  ::close(other);
  EXPECT_TRUE(write(pending, aug25_140332));
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(read_file(path), "older\r\n" + header_v0 + line_at("14:03:32"));
}

// The limit counts bytes of UTF-8, as the file system does; the start-up check must keep exactly
// the names the writer can log to, or every line after the start would fail.
TEST_F(DatalogWriterTest, BaseNameLimitCountsBytesAndTheStartUpCheckAgrees) {
  // Keep every path component within the file system's name limit.
  std::string folder = dir_;
  while (datalog_base_name_max - folder.size() > 200) {
    folder += "/" + std::string(100, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(folder));
  }
  folder += "/";
  const std::size_t room = datalog_base_name_max - folder.size();
  const std::string e_acute = "\xC3\xA9";
  auto repeat = [](const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
  };
  struct Case {
    const char* what;
    std::string name;  // the last part of the base name
    bool accepted;
  };
  const std::string even = room % 2 == 0 ? "" : "n";
  for (const Case& c : {
           Case{"ascii_244_bytes", std::string(room, 'n'), true},
           Case{"ascii_245_bytes", std::string(room + 1, 'n'), false},
           Case{"two_byte_chars_244_bytes", even + repeat(e_acute, room / 2), true},
           Case{"two_byte_chars_245_bytes", even + "n" + repeat(e_acute, room / 2), false},
           // Far fewer characters than 244, but twice as many bytes.
           Case{"136_non_ascii_chars", repeat(e_acute, 136), false},
           Case{"zero_byte", std::string("ab\0cd", 5), false},
       }) {
    const std::string base = folder + c.name;
    settings_.FileName = base;
    bool pending = true;
    errors_ = 0;
    EXPECT_EQ(write(pending, aug25_140327), c.accepted) << c.what;
    EXPECT_EQ(errors_, c.accepted ? 0 : 1) << c.what;
    EXPECT_EQ(pending, !c.accepted) << c.what;
    const std::string file = base + "_0825.txt";
    if (c.accepted) {
      EXPECT_EQ(read_file(file), header_v0 + line_at("14:03:27")) << c.what;
    } else {
      EXPECT_NE(::access(file.c_str(), F_OK), 0) << c.what;
    }

    PreferencesRecord stored;
    stored.use_settings = true;
    stored.FileName = base;
    EXPECT_EQ(apply_at_start(stored, "/factory/HXT8120", 2).settings.FileName,
              c.accepted ? base : "/factory/HXT8120")
        << c.what;
  }
}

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
  const off_t length = ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(length + room), static_cast<rlim_t>(length + room)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(255);
    int errors = 0;
    DatalogWriter writer([&errors] { ++errors; });
    bool ok =
        writer.write_line(settings, record, "DX-410", "Firmware Version: 5", pending, aug25_140327);
    ::_exit((ok ? 1 : 0) | (pending ? 2 : 0) | (std::min(errors, 3) << 2));
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  EXPECT_NE(code, 255) << "setrlimit failed in the child";
  return {(code & 1) != 0, (code & 2) != 0, (code >> 2) & 3};
}

TEST_F(DatalogWriterTest, ShortWriteCutsTheFileBackAndKeepsTheHeaderPending) {
  const std::string path = day_file("0825");
  // Room for nothing, for part of the header block, and for the header but not the whole line.
  for (off_t room : {off_t{0}, off_t{10}, static_cast<off_t>(header_v0.size() + 5)}) {
    write_file(path, "older\r\n");
    ChildOutcome child = write_with_room(settings_, record_, path, room, true);
    EXPECT_FALSE(child.written) << "room " << room;
    EXPECT_TRUE(child.pending) << "room " << room;
    EXPECT_EQ(child.errors, 1) << "room " << room;
    EXPECT_EQ(read_file(path), "older\r\n") << "room " << room;

    bool pending = child.pending;
    ASSERT_TRUE(write(pending, aug25_140332));
    EXPECT_EQ(read_file(path), "older\r\n" + header_v0 + line_at("14:03:32"));
  }
}

TEST_F(DatalogWriterTest, NewFileWhoseFirstWriteFailsStillGetsItsHeader) {
  const std::string path = day_file("0825");
  ChildOutcome child = write_with_room(settings_, record_, path, 0, false);
  EXPECT_FALSE(child.written);
  EXPECT_EQ(child.errors, 1);
  EXPECT_EQ(read_file(path), "");

  bool pending = child.pending;
  ASSERT_TRUE(write(pending, aug25_140332));
  EXPECT_EQ(read_file(path), header_v0 + line_at("14:03:32"));
}

TEST(LocalDateTime, TakesCalendarMonthFromTm) {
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
