// The datalog writer against real file-system faults while lines are being written: the folder
// going away and coming back, a full disk and a file system turned read-only. Whatever happens,
// every line reported as written stays in the file, the file holds only whole lines, each
// failure is reported with its reason, and writing resumes once the fault is gone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "datalog/datalog_writer.h"
#include "sample_record.h"
#include "support/temp_folder.h"

namespace hxt {
namespace {

namespace fs = std::filesystem;

using test::read_file;

bool write_text(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// True when the file ends with CR LF or is empty: no half line is left behind.
bool whole_lines(const std::string& text) {
  return text.empty() || text.ends_with("\r\n");
}

class DatalogFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hxt-datalog-faults-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ / "logs";
    fs::create_directory(folder_);
    settings_.FileName = (folder_ / "HXT8120").string();
    record_ = test::sample_record();
  }
  void TearDown() override {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Writes one line at the given second; on success the file must have grown by exactly that
  // line (and a header when one was due), which the caller's copy `expected` follows.
  bool write_at(int second) {
    now_.second = second;
    const bool header = pending_;
    const std::string before = read_file(day_file());
    const bool written =
        writer_.write_line(settings_, record_, "DX-410", "Firmware Version: 5", pending_, now_);
    if (written) {
      const std::string after = read_file(day_file());
      EXPECT_TRUE(after.starts_with(before));
      EXPECT_TRUE(whole_lines(after));
      EXPECT_GT(after.size(), before.size());
      EXPECT_FALSE(header && pending_);
      lines_written_ += after.substr(before.size());
    }
    return written;
  }

  fs::path day_file() const { return folder_ / "HXT8120_0825.txt"; }

  // A tmpfs of `options` at the log folder, in a mount namespace of this test program alone; the
  // reason when that cannot be had here.
  std::string mount_tmpfs(const char* options) {
    static std::string unshare_failure = [] {
      if (::unshare(CLONE_NEWNS) != 0) {
        // Not root: become root of a user namespace of our own first.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
          return std::string("no mount namespace: ") + std::strerror(errno);
        if (!write_text("/proc/self/setgroups", "deny") ||
            !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
          return std::string("no user namespace mapping");
      }
      // Keep the mounts below from reaching the rest of the machine.
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make mounts private: ") + std::strerror(errno);
      return std::string();
    }();
    if (!unshare_failure.empty()) return unshare_failure;
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options) != 0)
      return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    mounted_ = true;
    return {};
  }

  fs::path root_;
  fs::path folder_;
  bool mounted_ = false;
  WorkingSettings settings_;
  StatusRecord record_;
  LocalDateTime now_{8, 25, 14, 0, 0};
  bool pending_ = true;
  std::string lines_written_;
  int errors_ = 0;
  std::string last_reason_;
  DatalogWriter writer_{[this] {
    ++errors_;
    last_reason_ = writer_.failure_reason();
  }};
};

TEST_F(DatalogFaults, FolderMovedAwayAndBack) {
  ASSERT_TRUE(write_at(1));
  ASSERT_TRUE(write_at(2));
  const fs::path away = root_ / "logs.away";
  fs::rename(folder_, away);

  EXPECT_FALSE(write_at(3));
  EXPECT_FALSE(write_at(4));
  EXPECT_EQ(errors_, 2);
  EXPECT_NE(last_reason_.find("No such file or directory"), std::string::npos) << last_reason_;
  EXPECT_EQ(read_file(away / day_file().filename()), lines_written_)
      << "the lines written before are all where they were";

  fs::rename(away, folder_);
  EXPECT_TRUE(write_at(5));
  EXPECT_EQ(errors_, 2);
  EXPECT_EQ(read_file(day_file()), lines_written_);
  EXPECT_EQ(std::count(lines_written_.begin(), lines_written_.end(), '\n'), 3 + 3);
}

TEST_F(DatalogFaults, FullDiskCutsBackToWholeLinesAndResumes) {
  if (std::string why = mount_tmpfs("size=64k,mode=0700"); !why.empty()) GTEST_SKIP() << why;
  const long page = ::sysconf(_SC_PAGESIZE);
  ASSERT_TRUE(write_at(0));
  const std::size_t line =
      lines_written_.size() - lines_written_.rfind("\r\n", lines_written_.size() - 3) - 2;
  // Bring the file's end close to a page boundary, so that the next line starts in the page the
  // file already has and needs a new one to finish: the write then succeeds in part.
  int second = 0;
  while (static_cast<long>(fs::file_size(day_file()) % page) < page - static_cast<long>(line) + 8)
    ASSERT_TRUE(write_at(++second % 60));
  ASSERT_GT(page - static_cast<long>(fs::file_size(day_file()) % page), 0);

  // Fill every page that is left.
  const fs::path filler = folder_ / "filler";
  {
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    ::close(fd);
  }

  const std::string before = read_file(day_file());
  EXPECT_FALSE(write_at(59));
  EXPECT_EQ(errors_, 1);
  EXPECT_NE(last_reason_.find("No space left on device"), std::string::npos) << last_reason_;
  EXPECT_EQ(read_file(day_file()), before) << "the part of the line that fitted is cut off";
  EXPECT_EQ(read_file(day_file()), lines_written_);

  fs::remove(filler);
  EXPECT_TRUE(write_at(59));
  EXPECT_EQ(read_file(day_file()), lines_written_);
  EXPECT_TRUE(whole_lines(lines_written_));
}

TEST_F(DatalogFaults, ReadOnlyFileSystemIsReportedAndWritingResumes) {
  if (std::string why = mount_tmpfs("size=64k,mode=0700"); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(write_at(1));
  ASSERT_EQ(::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);

  EXPECT_FALSE(write_at(2));
  EXPECT_EQ(errors_, 1);
  EXPECT_NE(last_reason_.find("Read-only file system"), std::string::npos) << last_reason_;
  EXPECT_EQ(read_file(day_file()), lines_written_);

  ASSERT_EQ(::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT, nullptr), 0)
      << std::strerror(errno);
  EXPECT_TRUE(write_at(3));
  EXPECT_EQ(read_file(day_file()), lines_written_);
}

}  // namespace
}  // namespace hxt
