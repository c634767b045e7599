/*
 * Tests that datalogs written by DatalogWriter, or hand-made with damaged lines, read back as
 * trend samples, events and per-file stats. The fixture pins the local time zone and a temporary
 * folder, then write_log feeds each record through the real writer. read_datalog_file and
 * read_datalog_files take the year separately, since file names carry only month and day. The
 * expected times are rebuilt with local_ms in the same zone.
 */
#include "events/datalog_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datalog/datalog_writer.h"
#include "display/value_tables.h"
#include "datalog/sample_record.h"
#include "support/temp_folder.h"

namespace hxt {
namespace {

namespace fs = std::filesystem;

// Builds epoch milliseconds from a local wall-clock time the way the reader is expected to, so
// expected times follow the pinned zone.
int64_t local_ms(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A value of -1 lets mktime decide daylight saving, so August dates in Berlin come out in summer
  // time.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

std::vector<std::string> texts_of(const std::vector<Event>& events) {
  std::vector<std::string> texts;
  for (const Event& e : events) texts.push_back(e.text);
  return texts;
}

// Pairs a unit's name with the unit byte written into each record and the caption its trip events
// should use.
struct Unit {
  const char* name;
  int32_t unit_byte;
  const char* earth_fault;  // the trip-status bit 0 caption of that unit
};

constexpr Unit units[] = {{"DX-410", 0x05, "Ground Fault"},
                          {"MRX-7410", 0x25, "Ground Fault"},
                          {"DX-410HV", 0x85, "Ground Fault"},
                          {"DX-410AU", 0x45, "Earth Fault"}};

class DatalogReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  // Writes lines with the program's own writer: a header block, then one line per record.
  std::string write_log(WorkingSettings settings, const Unit& unit,
                        const std::vector<StatusRecord>& records, int month, int day, int hour) {
    settings.FileName = dir_ + "/HXT8120";
    // Any write error from the writer fails the test at once through this callback instead of
    // leaving a short file.
    DatalogWriter writer([] { ADD_FAILURE() << "datalog write failed"; });
    // Starts true on every call, so each call opens with a header block; the reconnect case relies
    // on this to get a second header in the same day's file.
    bool pending = true;
    // Records are stamped one second apart from the full hour, so record i lands at hour:00:i.
    int second = 0;
    for (StatusRecord r : records) {
      r.unit_byte = unit.unit_byte;
      const UnitIdentity id = decode_unit_byte(r.unit_byte);
      r.unit_variant = id.unit_variant;
      r.model_flag = id.model_flag;
      r.firmware_version = id.firmware_version;
      // Runs the same conversion the writer sees in real use after the identity fields from the
      // unit byte are filled in.
      convert_record(r, settings);
      const LocalDateTime now{month, day, hour, 0, second++};
      EXPECT_TRUE(writer.write_line(settings, r, unit.name, "Firmware Version: 5", pending, now));
    }
    std::string name;
    // The name depends only on month and day, so two calls for the same day append to one file,
    // for example HXT8120_0825.txt.
    format_datalog_file_name(name, settings.FileName, month, day);
    return name;
  }

  test::LocalTimeZone zone_{"Europe/Berlin"};
  test::TempFolder folder_{"hxt-reader"};
  // This relies on member order: folder_ is declared before dir_, so it exists when dir_ copies
  // its path.
  const std::string dir_ = folder_.str();
};

// The trip bit is set on records 2 and 3 only, so a reader should report "trip set" at second 2
// and "trip cleared" at second 4.
std::vector<StatusRecord> trip_sequence() {
  std::vector<StatusRecord> records(5);
  for (int i = 0; i < 5; ++i) {
    records[i].ngr_current = 10 * i;
    records[i].ngr_voltage = 200 + i;
    records[i].ngr_change = -3 + i;
    records[i].port_h = 0x20;
  }
  records[2].trip_status = 0x01;
  records[3].trip_status = 0x01;
  return records;
}

TEST_F(DatalogReaderTest, ReadsBackEveryGroupSelectionOfEveryUnit) {
  const std::vector<StatusRecord> records = trip_sequence();
  for (const Unit& unit : units) {
    // Tries all 128 group masks for each of the four units, 512 logs in all, each removed once it
    // is read.
    for (int mask = 0; mask < 128; ++mask) {
      SCOPED_TRACE(testing::Message() << unit.name << " groups " << mask);
      const WorkingSettings s = test::settings_with_groups(mask);
      const std::string path = write_log(s, unit, records, 8, 25, 14);
      const DatalogLoad load = read_datalog_file(path, 2026);
      fs::remove(path);

      ASSERT_EQ(load.files.size(), 1u);
      EXPECT_EQ(load.files[0].error, "");
      EXPECT_EQ(load.files[0].lines, 5u);
      EXPECT_EQ(load.files[0].damaged_lines, 0u);
      if (s.save_main) {
        ASSERT_EQ(load.samples.size(), 5u);
        for (int i = 0; i < 5; ++i) {
          const TrendSample& sample = load.samples[static_cast<std::size_t>(i)];
          EXPECT_EQ(sample.time_ms, local_ms(2026, 8, 25, 14, 0, i));
          EXPECT_EQ(sample.values[0], 10 * i);
          EXPECT_EQ(sample.values[1], 200 + i);
          EXPECT_EQ(sample.values[2], -3 + i);
          // The fourth trend column is expected to hold NaN for these logs.
          EXPECT_TRUE(std::isnan(sample.values[3]));
        }
      } else {
        EXPECT_TRUE(load.samples.empty());
      }
      std::vector<std::string> expected = {std::string("Data File for ") + unit.name +
                                           ", Firmware Version: 5"};
      if (s.save_tripstat) {
        expected.push_back(std::string(unit.earth_fault) + " trip set");
        expected.push_back(std::string(unit.earth_fault) + " trip cleared");
      }
      EXPECT_EQ(texts_of(load.events), expected);
      if (s.save_tripstat) {
        // Event 0 is the header and event 1 the trip set at record 2, so its time is second 2.
        EXPECT_EQ(load.events[1].time_ms, local_ms(2026, 8, 25, 14, 0, 2));
        EXPECT_EQ(load.events[1].unit, unit.name);
        EXPECT_TRUE(load.events[1].alarm);
      }
    }
  }
}

TEST_F(DatalogReaderTest, DamagedLinesAreSkippedAndCounted) {
  const std::string path = dir_ + "/HXT8120_0825.txt";
  std::ofstream(path, std::ios::binary)
      << "\r\nData File for DX-410, Firmware Version: 5\r\n"
      << "Time\tNGR Current (%)\tNGR Voltage (%)\tNGR Change (ohms)\tTrip Status (hex)\r\n"
      << "14:00:00\t1\t2\t3\t00\r\n"                        // line 4
      << "14:00:01\t1\t2\r\n"                               // 5: cut short
      << "14:00:02\t1\t2\t3\t0G\r\n"                        // 6: not hex
      << "25:00:03\t1\t2\t3\t00\r\n"                        // 7: no such hour
      << "14:00:04\t1\tx\t3\t00\r\n"                        // 8: not a number
      << std::string("\x01\x02\xff garbage", 12) << "\r\n"  // 9
      << "14:00:05\t5\t6\t7\t02\r\n"                        // 10
      << "14:00:06\t5\t6\t7\t02\t99";                       // 11: extra column, no line end
  const DatalogLoad load = read_datalog_file(path, 2026);
  ASSERT_EQ(load.files.size(), 1u);
  EXPECT_EQ(load.files[0].error, "");
  EXPECT_EQ(load.files[0].lines, 2u);
  EXPECT_EQ(load.files[0].damaged_lines, 6u);
  EXPECT_EQ(load.files[0].first_damaged_line, 5u);
  ASSERT_EQ(load.samples.size(), 2u);
  EXPECT_EQ(load.samples[1].values[0], 5);
  EXPECT_EQ(texts_of(load.events),
            (std::vector<std::string>{"Data File for DX-410, Firmware Version: 5",
                                      "Resistor Fault trip set"}));
}

TEST_F(DatalogReaderTest, FilesOfAnotherKindGetAClearError) {
  struct Bad {
    const char* name;
    const char* content;
    const char* message_part;
  };
  const Bad cases[] = {
      {"sheet_0825.txt", "a,b,c\n1,2,3\n", "is not an HXT-8120 datalog"},
      {"empty_0825.txt", "", "holds no \"Data File for\" header"},
      {"HXT8120.txt", "\r\nData File for DX-410, Firmware Version: 5\r\nTime\r\n",
       "does not end in _MMDD.txt"},
      {"HXT8120_1340.txt", "", "does not end in _MMDD.txt"},
  };
  for (const Bad& bad : cases) {
    const std::string path = dir_ + "/" + bad.name;
    std::ofstream(path, std::ios::binary) << bad.content;
    const DatalogLoad load = read_datalog_file(path, 2026);
    ASSERT_EQ(load.files.size(), 1u);
    EXPECT_NE(load.files[0].error.find(bad.message_part), std::string::npos)
        << bad.name << ": " << load.files[0].error;
    // Each error must also name the file by its stem so the user can tell which file failed.
    EXPECT_NE(load.files[0].error.find(fs::path(bad.name).stem().string()), std::string::npos);
    EXPECT_TRUE(load.samples.empty());
    EXPECT_TRUE(load.events.empty());
  }
  const DatalogLoad missing = read_datalog_file(dir_ + "/gone_0825.txt", 2026);
  EXPECT_NE(missing.files[0].error.find("No such file"), std::string::npos);
}

TEST_F(DatalogReaderTest, SeveralFilesAndHeaderBlocksInDateOrder) {
  WorkingSettings s;
  std::vector<StatusRecord> records = trip_sequence();
  const std::string day2 = write_log(s, units[0], records, 8, 26, 9);
  const std::string day1 = write_log(s, units[3], records, 8, 25, 22);
  // A reconnect the same day: a second header block, a new baseline with the trip present.
  records.assign(2, records[2]);
  write_log(s, units[3], records, 8, 25, 23);
  // Files are given out of order plus one missing file; results come back sorted by the month and
  // day in each name.
  const DatalogLoad load = read_datalog_files({day2, day1, dir_ + "/nothing_0101.txt"}, 2026);
  ASSERT_EQ(load.files.size(), 3u);
  EXPECT_NE(load.files[0].error, "");  // the missing one sorts first (January)
  EXPECT_EQ(load.files[1].path, day1);
  // The 08/25 file holds 5 lines from the first block and 2 from the reconnect, 7 in all. With 5
  // from 08/26 that makes the 12 samples.
  EXPECT_EQ(load.files[1].lines, 7u);
  EXPECT_EQ(load.files[2].lines, 5u);
  EXPECT_EQ(load.samples.size(), 12u);
  EXPECT_TRUE(std::is_sorted(
      load.samples.begin(), load.samples.end(),
      [](const TrendSample& a, const TrendSample& b) { return a.time_ms < b.time_ms; }));
  EXPECT_EQ(texts_of(load.events),
            (std::vector<std::string>{
                "Data File for DX-410AU, Firmware Version: 5", "Earth Fault trip set",
                "Earth Fault trip cleared", "Data File for DX-410AU, Firmware Version: 5",
                "Earth Fault trip present", "Data File for DX-410, Firmware Version: 5",
                "Ground Fault trip set", "Ground Fault trip cleared"}));
  // Day 29 of February is accepted without a year, and the .TXT extension matches in upper case;
  // day 32 is rejected.
  EXPECT_EQ(datalog_file_date("x/HXT8120_0229.TXT")->day, 29);
  EXPECT_FALSE(datalog_file_date("x/HXT8120_0032.txt"));
}

}  // namespace
}  // namespace hxt
