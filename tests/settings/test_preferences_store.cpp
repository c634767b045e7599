/*
 * Tests the preferences store against a real INI file in temporary folders. A global environment
 * sets XDG_CONFIG_HOME and HOME to fresh temporary folders and creates the QCoreApplication before
 * any test runs. Each fixture test starts with no settings folder and its own PreferencesStore.
 * Tests write the file by hand with write_conf, through the store with save and reset, or spoil it
 * with truncation, garbage bytes, a FIFO, links or folders in the way. They then check load,
 * damaged and first_start, and the start and exit mapping through apply_at_start and
 * collect_at_exit. conf_of builds expected text from the preference_values table with
 * encode_preference, so the expectations follow the table rather than a hand-kept list.
 */
#include "settings/preferences_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "distinct_record.h"

namespace hxt {
namespace {

namespace fs = std::filesystem;

// The temporary folder exported as XDG_CONFIG_HOME. QtEnvironment::SetUp fills it, and every
// fixture path is built from it.
fs::path config_home;
// The temporary folder exported as HOME, under which the default datalog folder Documents is
// expected.
fs::path home;

// QSettings fixes the user's configuration folder at its first use, so XDG_CONFIG_HOME is set
// before any test runs, together with the application object the store needs.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer. It
    // returns nullptr on failure, and the ASSERT then ends SetUp.
    std::string pattern = (fs::temp_directory_path() / "hxt-prefs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // After the call, the pattern holds the name of the folder that was actually created.
    config_home = pattern;
    ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    // The documents folder, where the datalog goes by default, is $HOME/Documents when the
    // configuration folder names no other.
    std::string home_pattern = (fs::temp_directory_path() / "hxt-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(home_pattern.data()), nullptr);
    home = home_pattern;
    ::setenv("HOME", home.c_str(), 1);
    // QCoreApplication holds on to argc and argv for its lifetime, which is why both are members
    // that live as long as app_.
    app_ = new QCoreApplication(argc_, argv_);
  }
  // The application is deleted first, then both temporary folders with everything the tests left
  // in them.
  void TearDown() override {
    delete app_;
    fs::remove_all(config_home);
    fs::remove_all(home);
  }

 private:
  int argc_ = 1;
  // A writable array, because argv elements are char* and a string literal cannot be used
  // directly.
  char name_[32] = "test_preferences_store";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication* app_ = nullptr;
};

// Registering during static initialisation makes gtest run SetUp before the first test. gtest owns
// the environment, and the variable exists only to force the call.
[[maybe_unused]] ::testing::Environment* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The selector of a window that has seen no unit holds the one entry "MRX-7410".
constexpr int one_entry_selector = 0;

class PreferencesStoreTest : public ::testing::Test {
 protected:
  // Only the settings folder is cleared; config_home and home persist across tests. The store
  // member is constructed before this runs.
  void SetUp() override { fs::remove_all(folder()); }

  // The path where the store is expected to keep its file, checked by FileIsUnderXdgConfigHome.
  static fs::path folder() { return config_home / "Norvane"; }
  static fs::path conf() { return folder() / "HXT8120.conf"; }

  // QSettings keeps a parsed copy of the file and reads it again only when its size or time
  // changed; each hand-written file gets a time of its own so that none is taken for the last.
  static void write_conf(const std::string& text) {
    // Shared by every test, so write times keep increasing across the whole run.
    static int written = 0;
    fs::create_directories(folder());
    std::ofstream(conf(), std::ios::binary | std::ios::trunc) << text;
    // A day in the past plus a rising count of seconds: the third write, for example, is stamped
    // now − 24 h + 3 s, so no two hand-written files share a time.
    fs::last_write_time(conf(), fs::file_time_type::clock::now() - std::chrono::hours(24) +
                                    std::chrono::seconds(++written));
  }
  static std::string read_conf() {
    std::ifstream in(conf(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The file a save of `record` writes, line by line in the table's order.
  static std::string conf_of(const PreferencesRecord& record) {
    // The group header first, then one name=value line per table entry in table order.
    std::string text = "[Preferences]\n";
    for (const PreferenceValue& v : preference_values())
      text += std::string(v.name) + "=" + encode_preference(record, v) + "\n";
    return text;
  }
  // Sorting lets two files be compared when the store orders keys differently from the table.
  static std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  static bool has_line(const std::string& text, const std::string& line) {
    // Wrapping both texts in newlines makes this a whole-line match: "save_rate=3" does not match
    // "save_rate=30", and the first and last lines need no special case.
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
  }

  // A fresh store for every test, created before SetUp removes the folder.
  PreferencesStore store;
};

TEST_F(PreferencesStoreTest, FileIsUnderXdgConfigHome) {
  EXPECT_EQ(store.file_name().toStdString(), conf().string());
  // SetUp removed the folder, so reset must create the folder as well as the file.
  ASSERT_TRUE(store.reset());
  EXPECT_TRUE(fs::is_regular_file(conf()));
}

TEST_F(PreferencesStoreTest, VeryFirstStartWritesAndReadsBackTheFactoryDefaults) {
  // Nothing exists yet, and asking must not create the folder either.
  ASSERT_TRUE(store.first_start());
  EXPECT_FALSE(fs::exists(folder())) << "the first-start test must create nothing";

  ASSERT_TRUE(store.reset());
  EXPECT_FALSE(store.first_start());
  const std::string text = read_conf();
  for (const char* line :
       {"port=COM1", "FileName=HXT8120", "datalog_enable=0", "save_main=1", "show_prompt=1",
        "use_settings=0", "save_rate=5", "ct_primary=200", "Top=0"})
    EXPECT_TRUE(has_line(text, line)) << line << "\n" << text;

  // Starting from a record that differs from the defaults proves that load writes every field.
  PreferencesRecord record = distinct_record();
  store.load(record);
  EXPECT_FALSE(store.damaged());
  EXPECT_EQ(record, factory_preferences());

  // one_entry_selector is 0, the selector state of a window that has seen no unit.
  const StartPreferences start =
      apply_at_start(record, local_factory_file_name(), one_entry_selector);
  WorkingSettings expected;
  // The factory file name resolves to HOME/Documents/HXT8120 from the environment's HOME.
  EXPECT_EQ(start.settings.FileName, (home / "Documents" / "HXT8120").string());
  EXPECT_EQ(start.settings.port, expected.port);
  EXPECT_EQ(start.settings.save_rate, expected.save_rate);
  EXPECT_EQ(start.settings.ct_primary, expected.ct_primary);
  EXPECT_TRUE(start.settings.show_prompt);
  EXPECT_FALSE(start.move_window);
}

TEST_F(PreferencesStoreTest, EveryValueIsStoredAsAString) {
  // Every value is expected as one plain line; save_rate and Top below are distinct_record's
  // values.
  const PreferencesRecord saved = distinct_record();
  ASSERT_TRUE(store.save(saved));
  const std::string text = read_conf();
  for (const PreferenceValue& v : preference_values())
    EXPECT_TRUE(has_line(text, std::string(v.name) + "=" + encode_preference(saved, v)))
        << v.name << "\n"
        << text;
  EXPECT_TRUE(has_line(text, "save_rate=30"));
  EXPECT_TRUE(has_line(text, "Top=-40"));
  // No "@" anywhere means no QSettings @Variant or @ByteArray encoding slipped in.
  EXPECT_EQ(text.find("@"), std::string::npos) << text;

  // A separate plain QSettings over the same path sees the file as any other reader would.
  QSettings raw(QString::fromStdString(conf().string()), QSettings::IniFormat);
  raw.beginGroup("Preferences");
  // Expects one key per table entry, 33 in all.
  EXPECT_EQ(raw.childKeys().size(), 33);
  for (const QString& key : raw.childKeys())
    EXPECT_EQ(raw.value(key).typeId(), QMetaType::QString) << key.toStdString();
}

TEST_F(PreferencesStoreTest, TextsWithIniSpecialCharactersRoundTrip) {
  PreferencesRecord saved = distinct_record();
  // Texts that the INI format must quote or escape, that look like a list or variant, are empty,
  // or carry leading and trailing spaces.
  for (const char* text :
       {"ttyUSB0  (in use)", "a, b", "@Variant(x)", "semi;colon # hash", "\"quoted\"",
        "back\\slash", "/home/j\xC3\xBCrgen/logs/HXT8120", "", " spaced "}) {
    saved.port = text;
    saved.FileName = std::string(text) + "/HXT8120";
    // Each iteration saves over the previous file, so the load must see only the latest values.
    ASSERT_TRUE(store.save(saved));
    PreferencesRecord loaded;
    store.load(loaded);
    EXPECT_EQ(loaded.port, saved.port);
    EXPECT_EQ(loaded.FileName, saved.FileName);
  }
}

TEST_F(PreferencesStoreTest, UseSettingsRestoresEverythingAtTheNextStart) {
  const PreferencesRecord saved = distinct_record();
  ASSERT_TRUE(store.save(saved));

  // A second store models the next program run. The file now exists, so this is no first start.
  PreferencesStore next_run;
  EXPECT_FALSE(next_run.first_start());
  PreferencesRecord loaded;
  next_run.load(loaded);
  EXPECT_EQ(loaded, saved);

  const StartPreferences start = apply_at_start(loaded, local_factory_file_name(), 2);
  EXPECT_TRUE(start.move_window);
  EXPECT_EQ(start.top, -40);
  EXPECT_EQ(start.left, 1210);
  EXPECT_EQ(start.unit_variant, 2);
  EXPECT_EQ(start.settings.FileName, "/var/log/relay/site4");
  EXPECT_EQ(start.settings.port, "ttyUSB3");
  EXPECT_EQ(start.settings.ct_primary, 1500);
  EXPECT_EQ(start.settings.save_rate, 30);
  EXPECT_FALSE(start.settings.show_prompt);
  // With use_settings on, collect_at_exit of what the start produced gives back the saved record
  // exactly.
  EXPECT_EQ(
      collect_at_exit(start.settings, start.unit_variant, start.top, start.left, start.look),
      saved);
}

TEST_F(PreferencesStoreTest, WithoutUseSettingsStoredValuesStayUntilTheExitSave) {
  PreferencesRecord saved = distinct_record();
  // With use_settings off, the start applies factory working values, but the stored values stay in
  // the file.
  saved.use_settings = false;
  ASSERT_TRUE(store.save(saved));

  PreferencesRecord loaded;
  store.load(loaded);
  const StartPreferences start = apply_at_start(loaded, local_factory_file_name(), 2);
  EXPECT_EQ(start.settings.save_rate, 5);
  EXPECT_EQ(start.settings.port, "COM1");
  EXPECT_EQ(start.settings.FileName, local_factory_file_name());
  EXPECT_FALSE(start.settings.show_prompt) << "show_prompt is taken from the store";
  EXPECT_FALSE(start.move_window);
  EXPECT_TRUE(has_line(read_conf(), "save_rate=30"));
  EXPECT_TRUE(has_line(read_conf(), "port=ttyUSB3"));

  // The exit save writes the factory working values that the start produced, with a window
  // position of 15, 25.
  ASSERT_TRUE(store.save(collect_at_exit(start.settings, start.unit_variant, 15, 25)));
  const std::string text = read_conf();
  EXPECT_TRUE(has_line(text, "save_rate=5")) << text;
  EXPECT_TRUE(has_line(text, "port=COM1")) << text;
  EXPECT_TRUE(has_line(text, "show_prompt=0")) << text;
  EXPECT_TRUE(has_line(text, "Top=15")) << text;
}

// Hand edits of one value of an otherwise complete file: that value reads as its read default,
// every other value as stored.
TEST_F(PreferencesStoreTest, HandEditedValuesReadAsTheirReadDefaults) {
  struct Case {
    const char* name;
    // Marks the value as deleted from the file.
    const char* line;  // nullptr: the value is deleted
  };
  // Each case spoils one value: deleted, non-numeric, trailing junk, out of int range, Qt variant
  // and byte-array syntax, a comma list, an invalid marker, a non-boolean word, or empty.
  for (Case c : {Case{"ct_primary", nullptr}, Case{"save_rate", "save_rate=abc"},
                 Case{"save_rate", "save_rate=12abc"}, Case{"save_rate", "save_rate=99999999999"},
                 Case{"ct_primary", "ct_primary=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)"},
                 Case{"ct_primary", "ct_primary=@ByteArray(300)"}, Case{"port", "port=COM3, COM4"},
                 Case{"Top", "Top=@Invalid()"}, Case{"show_prompt", "show_prompt=no"},
                 Case{"datalog_enable", "datalog_enable="}}) {
    const PreferencesRecord saved = distinct_record();
    std::string text;
    // A complete file in table order, with the one value replaced by the case's line or dropped.
    for (const PreferenceValue& v : preference_values()) {
      if (c.name == std::string(v.name)) {
        if (c.line) text += std::string(c.line) + "\n";
      } else {
        text += std::string(v.name) + "=" + encode_preference(saved, v) + "\n";
      }
    }
    write_conf("[Preferences]\n" + text);
    PreferencesRecord loaded;
    store.load(loaded);
    PreferencesRecord expected = saved;
    for (const PreferenceValue& v : preference_values())
      if (c.name == std::string(v.name)) read_preference(expected, v, std::nullopt);
    EXPECT_EQ(loaded, expected) << (c.line ? c.line : c.name);
  }
  PreferencesRecord loaded;
  // A file holding only a bad save_rate: save_rate reads 5 and the absent ct_primary reads 200,
  // both being defaults.
  write_conf("[Preferences]\nsave_rate=abc\n");
  store.load(loaded);
  EXPECT_EQ(loaded.save_rate, 5);
  EXPECT_EQ(loaded.ct_primary, 200);
}

TEST_F(PreferencesStoreTest, StartSanitisesModelAndVoltage) {
  struct Case {
    const char* lines;
    int32_t variant;
    int32_t voltage;
    bool selected;
  };
  // Per case: the stored lines, then the expected unit variant, voltage, and state of both
  // selected flags after the start.
  for (Case c : {Case{"model_type=2\nvoltage=3\n", 0, 3, false},
                 Case{"model_type=-1\nvoltage=3\n", 0, 3, true},
                 Case{"model_type=0\nvoltage=15\n", 0, 0, true},
                 Case{"model_type=0\nvoltage=-2\n", 0, 0, true}}) {
    // use_settings=1 makes the stored values apply. Both selected flags start at 1, so a clearing
    // shows up as false.
    write_conf(std::string("[Preferences]\nuse_settings=1\nvoltage_selected=1\nct_selected=1\n") +
               c.lines);
    PreferencesRecord loaded;
    store.load(loaded);
    const StartPreferences start =
        apply_at_start(loaded, local_factory_file_name(), one_entry_selector);
    EXPECT_EQ(start.unit_variant, c.variant) << c.lines;
    EXPECT_EQ(start.settings.voltage, c.voltage) << c.lines;
    EXPECT_EQ(start.settings.voltage_selected, c.selected) << c.lines;
    EXPECT_EQ(start.settings.ct_selected, c.selected) << c.lines;
  }
}

TEST_F(PreferencesStoreTest, DamagedFileLoadsWhatItCanAndTheNextSaveWritesACleanFile) {
  // Garbage lines, a non-number and an unterminated last line; only save_rate and Top are well
  // formed.
  write_conf(
      "[Preferences]\n"
      "save_rate=30\n"
      "this line is garbage\n"
      "ct_primary=abc\n"
      "Top=-40\n"
      "%%%\n"
      "ct_sec");
  // The window's order at start: the first-start test reads the file before the load does.
  EXPECT_FALSE(store.first_start());
  PreferencesRecord loaded;
  store.load(loaded);
  EXPECT_TRUE(store.damaged());
  // Defaults everywhere except the two good values; ct_primary=abc reads as its default.
  PreferencesRecord expected;
  expected.save_rate = 30;
  expected.Top = -40;
  EXPECT_EQ(loaded, expected);

  const PreferencesRecord saved = distinct_record();
  ASSERT_TRUE(store.save(saved));
  // The save rewrites the whole file, so it must equal the file conf_of predicts, in any key
  // order.
  EXPECT_EQ(sorted_lines(read_conf()), sorted_lines(conf_of(saved)));
  // The folder must hold only the settings file, with nothing temporary left behind.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"HXT8120.conf"});
  // A successful save clears the damaged state.
  EXPECT_FALSE(store.damaged());

  PreferencesStore next_run;
  PreferencesRecord reloaded;
  next_run.load(reloaded);
  EXPECT_FALSE(next_run.damaged());
  EXPECT_EQ(reloaded, saved);
}

// A file cut anywhere: the values on whole lines read as stored, those cut off entirely as their
// read defaults; the line that is cut may read as either or as its cut text.
TEST_F(PreferencesStoreTest, TruncatedFileReadsItsWholeLines) {
  const PreferencesRecord saved = distinct_record();
  const std::string whole = conf_of(saved);
  const PreferencesRecord defaults;
  // Cuts the file at every fifth byte, from empty up to one byte short of whole.
  for (std::size_t length = 0; length < whole.size(); length += 5) {
    const std::string cut = whole.substr(0, length);
    write_conf(cut);
    // Starting from the saved values means a cut-off value only compares equal to the default if
    // load overwrote it.
    PreferencesRecord loaded = saved;
    store.load(loaded);
    // Values count as read only when the group header line is complete. For example, a cut at 10
    // bytes falls inside "[Preferences]\n", so every value must read as its default.
    const bool header_whole = cut.find("]\n") != std::string::npos;
    for (const PreferenceValue& v : preference_values()) {
      const std::string line = std::string(v.name) + "=" + encode_preference(saved, v) + "\n";
      const std::size_t at = whole.find(line);
      ASSERT_NE(at, std::string::npos);
      const std::string got = encode_preference(loaded, v);
      if (header_whole && at + line.size() <= length) {
        EXPECT_EQ(got, encode_preference(saved, v)) << "cut at " << length << ": " << v.name;
      } else if (at >= length) {
        EXPECT_EQ(got, encode_preference(defaults, v)) << "cut at " << length << ": " << v.name;
      }
    }
  }
}

TEST_F(PreferencesStoreTest, BinaryGarbageLoadsAsDefaults) {
  std::string garbage;
  // Bytes from a fixed formula, so the input is the same on every run.
  for (int i = 0; i < 512; ++i) garbage += static_cast<char>((i * 97 + 13) % 256);
  write_conf(garbage);
  PreferencesRecord loaded = distinct_record();
  store.load(loaded);
  EXPECT_EQ(loaded, PreferencesRecord{});
  // A save over the garbage must produce a file that reads back cleanly.
  ASSERT_TRUE(store.save(distinct_record()));
  PreferencesRecord reloaded;
  store.load(reloaded);
  EXPECT_FALSE(store.damaged());
  EXPECT_EQ(reloaded, distinct_record());
}

TEST_F(PreferencesStoreTest, SaveReportsAFileThatCannotBeWritten) {
  // A file where the folder should be, and a folder where the file should be: both stop even
  // root from writing.
  std::ofstream(folder()) << "not a folder";
  EXPECT_FALSE(store.save(distinct_record()));
  EXPECT_FALSE(store.reset());
  PreferencesRecord loaded;
  // A load from an unusable path still yields an all-default record.
  store.load(loaded);
  EXPECT_EQ(loaded, PreferencesRecord{});

  fs::remove(folder());
  // A folder at the file's own path.
  fs::create_directories(conf());
  EXPECT_FALSE(store.save(distinct_record()));
  // The failed save must not remove the user's folder.
  EXPECT_TRUE(fs::is_directory(conf()));
  // A folder holds no values; it is not a damaged file.
  PreferencesStore next_run;
  next_run.load(loaded);
  EXPECT_EQ(loaded, PreferencesRecord{});
  EXPECT_FALSE(next_run.damaged());
}

TEST_F(PreferencesStoreTest, FailedSaveOverADamagedFileLeavesItAsItWas) {
  // The header lacks its closing bracket.
  const std::string damaged = "[Preferences\nsave_rate=30\n";
  write_conf(damaged);
  // A folder at the path with ".new" appended makes the save fail. The damaged file must then
  // still be there byte for byte.
  fs::create_directories(conf().string() + ".new");
  EXPECT_FALSE(store.save(distinct_record()));
  EXPECT_EQ(read_conf(), damaged);
  PreferencesRecord loaded;
  store.load(loaded);
  // The file stays damaged, and the value it does hold still reads.
  EXPECT_TRUE(store.damaged());
  EXPECT_EQ(loaded.save_rate, 30);
}

// Some editors start a UTF-8 file with a byte-order mark; every value reads all the same, so the
// file is not damaged. A mark does not hide real damage either.
TEST_F(PreferencesStoreTest, ByteOrderMarkIsAccepted) {
  const PreferencesRecord saved = distinct_record();
  write_conf("\xEF\xBB\xBF" + conf_of(saved));
  EXPECT_FALSE(store.first_start());
  PreferencesRecord loaded;
  store.load(loaded);
  EXPECT_EQ(loaded, saved);
  EXPECT_FALSE(store.damaged());

  // A new store reads the marked file again to show the result does not depend on the first store.
  PreferencesStore next_run;
  PreferencesRecord again;
  next_run.load(again);
  EXPECT_FALSE(next_run.damaged());
  EXPECT_EQ(again, saved);
  // A save over the marked file must still read back.
  ASSERT_TRUE(next_run.save(factory_preferences()));
  next_run.load(again);
  EXPECT_EQ(again, factory_preferences());

  // The same mark before a header followed by a garbage line.
  write_conf("\xEF\xBB\xBF[Preferences]\nsave_rate=30\nthis line is garbage\n");
  PreferencesStore damaged_run;
  damaged_run.load(loaded);
  EXPECT_TRUE(damaged_run.damaged());
  EXPECT_EQ(loaded.save_rate, 30);
}

// Opens the FIFO's writing end and closes it again, over and over, once `seconds` have passed
// without the test being done: a reader blocked on the FIFO then gets end-of-file, so a store
// that reads the FIFO fails the test instead of hanging it.
class FifoGuard {
 public:
  // The thread starts in the initialiser list. done_ and fired_ are declared before thread_, so
  // they are initialised before the thread can read them.
  FifoGuard(fs::path fifo, int seconds)
      : thread_([this, fifo = std::move(fifo), seconds] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
          while (!done_) {
            if (std::chrono::steady_clock::now() > deadline) {
              // With O_NONBLOCK, opening the writing end fails at once when no reader has the FIFO
              // open, so the guard never blocks itself. It succeeds, and fires, only while a
              // reader is waiting.
              int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0) {
                fired_ = true;
                ::close(fd);
              }
            }
            // The polling period, so the guard costs little while the test is still running.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  // Stops and joins the thread before the members it reads are destroyed.
  ~FifoGuard() {
    done_ = true;
    thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

TEST_F(PreferencesStoreTest, FifoAtTheSettingsPathIsDamagedNeverReadAndKept) {
  fs::create_directories(folder());
  // A FIFO where the settings file belongs, made by the test itself.
  ASSERT_EQ(::mkfifo(conf().c_str(), 0600), 0);
  // After 10 seconds, any reader stuck on the FIFO is released with end-of-file.
  FifoGuard guard(conf(), 10);

  EXPECT_FALSE(store.first_start()) << "something is there, so this is no first start";
  PreferencesRecord loaded = distinct_record();
  store.load(loaded);
  EXPECT_TRUE(store.damaged());
  EXPECT_EQ(loaded, PreferencesRecord{}) << "every value takes its read default";
  EXPECT_FALSE(store.reset());
  EXPECT_FALSE(store.save(distinct_record()));
  // The file name does not change when the path turns out to be unusable.
  EXPECT_EQ(store.file_name().toStdString(), conf().string());

  // The guard fires only if something held the FIFO open after the deadline.
  EXPECT_FALSE(guard.fired()) << "the store blocked reading the FIFO";
  // symlink_status checks the path itself, so the FIFO must still be there as a FIFO.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(conf()))) << "the user's FIFO must stay";
  EXPECT_FALSE(fs::exists(conf().string() + ".new"));
}

TEST_F(PreferencesStoreTest, OnlyARegularFileOrALinkToOneIsUsed) {
  fs::create_directories(folder());
  const fs::path real = folder() / "real.conf";
  { std::ofstream(real) << "[Preferences]\nsave_rate=30\n"; }
  // The settings path is a link to a regular file, which is read through the link.
  fs::create_symlink(real, conf());
  PreferencesRecord loaded;
  store.load(loaded);
  EXPECT_FALSE(store.damaged());
  EXPECT_EQ(loaded.save_rate, 30);

  fs::remove(conf());
  // A link whose target does not exist.
  fs::create_symlink(folder() / "gone.conf", conf());
  EXPECT_FALSE(store.save(distinct_record())) << "a dangling link is not followed to create";
  EXPECT_TRUE(store.damaged());
  // The save must not create the link's target.
  EXPECT_FALSE(fs::exists(folder() / "gone.conf"));
}

// A plain TEST outside the fixture: it uses HOME from the environment and leaves the settings
// folder alone.
TEST(DefaultDatalogFolder, IsTheDocumentsFolderMadeWhenMissing) {
  // The Documents folder is removed first so that the call below has to create it.
  fs::remove_all(home / "Documents");
  EXPECT_EQ(default_datalog_folder().toStdString(), (home / "Documents").string());
  EXPECT_TRUE(fs::is_directory(home / "Documents"));
  EXPECT_EQ(local_factory_file_name(), (home / "Documents" / "HXT8120").string());
  // Given a folder, the factory file name is that folder joined with HXT8120.
  EXPECT_EQ(local_factory_file_name(QStringLiteral("/media/usb")), "/media/usb/HXT8120");
}

}  // namespace
}  // namespace hxt
