/*
 * Checks the datalog text format byte for byte. Each record becomes one tab-separated line ending
 * in CR LF: the HH:MM:SS time, then the columns of each group the settings select. The header
 * block opens with its own CR LF, then a title line and a column-name line that must match the
 * data line column for column. Also checked are the day file name and that formatting into a
 * reserved buffer does not reallocate.
 */
#include "datalog/datalog_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sample_record.h"

namespace hxt {
namespace {

using test::sample_record;
using test::settings_with_groups;

// The worked example's time: 14:03:27.
constexpr LocalDateTime sample_time{8, 25, 14, 3, 27};

// Turns all seven groups off so a test can switch on only the ones it checks; WorkingSettings{} is
// the opposite, with every group on, as the full-block tests show.
WorkingSettings no_groups() {
  WorkingSettings s;
  s.save_main = s.save_network = s.save_tripstat = s.save_setpointstat = false;
  s.save_portA = s.save_portG = s.save_portH = false;
  return s;
}

// Formats into a fresh string, so the result is just that one line with its CR LF; the time
// defaults to the worked example's 14:03:27.
std::string line_of(const WorkingSettings& s, const StatusRecord& r,
                    LocalDateTime t = sample_time) {
  std::string out;
  append_datalog_line(out, s, r, t);
  return out;
}

// The column-header line of the block, without its CR LF.
std::string header_columns(const WorkingSettings& s, int32_t variant) {
  std::string out;
  append_datalog_header(out, s, variant, "DX-410", "Firmware Version: 5");
  // The title line ends in CR LF and the column line begins with Time, so this pair marks where
  // the columns start; the substring skips those 2 bytes and drops the final CR LF, giving size -
  // start - 4 characters.
  std::size_t start = out.find("\r\nTime");
  EXPECT_NE(start, std::string::npos) << out;
  return out.substr(start + 2, out.size() - start - 4);
}

TEST(DatalogLine, WorkedExampleByteForByte) {
  // Every group is on here, so all 21 columns appear; spare_port's 0x77 and unit_byte's 0x45
  // appear in no column.
  std::string line = line_of(WorkingSettings{}, sample_record());
  EXPECT_EQ(
      line,
      "14:03:27\t0.1\t10\t1.0\t250\t12\t3\t-2\t0\t0\t1\t2\t3\t4\t5\t6\t00\t00\t1A\t80\t00\r\n");
}

TEST(DatalogHeader, BlockForEveryGroupOnTheBaseModel) {
  // The header is appended: "kept" stays in front and the block supplies its own leading CR LF.
  std::string out = "kept";
  append_datalog_header(out, WorkingSettings{}, 0, "DX-410", "Firmware Version: 5");
  EXPECT_EQ(out,
            "kept\r\n"
            "Data File for DX-410, Firmware Version: 5\r\n"
            "Time\tGF Time (s)\tGF Setting (%)\tPulse Time (s)\tNGR Cal (ohms)\tNGR Current (%)\t"
            "NGR Voltage (%)\tNGR Change (ohms)\tRelay Status (int)\tSwitches (int)\tRecordHead\t"
            "Net Mode\tNet GF Time\tNet GF Setting\tNet Pulse Time\tNet Switches\t"
            "Trip Status (hex)\tSetPoint Status (hex)\tPort A (hex)\tPort G (hex)\tPort H (hex)"
            "\r\n");
}

TEST(DatalogHeader, MainAndNetworkHeadersFollowTheVariant) {
  WorkingSettings s = no_groups();
  s.save_main = s.save_network = true;
  struct Case {
    int32_t variant;
    const char* expected;
  };
  // Variant 1 renames both pulse-time columns RESERVED; variant 2 does the same and also turns
  // GF/NGR into EF/NER, with no (%) on the setting.
  for (Case c : {
           Case{1,
                "Time\tGF Time (s)\tGF Setting (%)\tRESERVED\tNGR Cal (ohms)\tNGR Current (%)\t"
                "NGR Voltage (%)\tNGR Change (ohms)\tRelay Status (int)\tSwitches (int)\t"
                "RecordHead\tNet Mode\tNet GF Time\tNet GF Setting\tRESERVED\tNet Switches"},
           Case{2,
                "Time\tEF Time (s)\tEF Setting\tRESERVED\tNER Cal (ohms)\tNER Current (%)\t"
                "NER Voltage (%)\tNER Change (ohms)\tRelay Status (int)\tSwitches (int)\t"
                "RecordHead\tNet Mode\tNet EF Time\tNet EF Setting\tRESERVED\tNet Switches"},
       }) {
    EXPECT_EQ(header_columns(s, c.variant), c.expected) << "variant " << c.variant;
  }
}

TEST(DatalogLine, ReservedColumnsHoldFixedValuesOnHvAndAu) {
  WorkingSettings s = no_groups();
  s.save_main = s.save_network = true;
  // Both variants write "00" where the pulse time text 1.0 was and 0 where net_pulse_time 5 was;
  // every other column keeps the sample's value.
  for (int32_t variant : {1, 2}) {
    StatusRecord r = sample_record();
    r.unit_variant = variant;
    EXPECT_EQ(line_of(s, r), "14:03:27\t0.1\t10\t00\t250\t12\t3\t-2\t0\t0\t1\t2\t3\t4\t0\t6\r\n")
        << "variant " << variant;
  }
}

TEST(DatalogLine, NoGroupSelectedLeavesOnlyTheTime) {
  // The time column is never dropped, so with no group the header is just Time and the line has no
  // tab.
  EXPECT_EQ(line_of(no_groups(), sample_record()), "14:03:27\r\n");
  EXPECT_EQ(header_columns(no_groups(), 0), "Time");
}

TEST(DatalogLine, EachHexGroupLogsItsOwnByteUnderItsOwnHeader) {
  StatusRecord r = sample_record();
  r.trip_status = 0x11;
  r.setpoint_status = 0x22;
  r.port_a = 0x33;
  r.port_g = 0x44;
  r.port_h = 0x55;
  struct Case {
    // A pointer to member lets one loop enable each flag alone; the distinct bytes 0x11 to 0x55
    // prove no group prints another group's byte.
    bool WorkingSettings::*flag;
    const char* header;
    const char* value;
  };
  for (Case c : {Case{&WorkingSettings::save_tripstat, "Trip Status (hex)", "11"},
                 Case{&WorkingSettings::save_setpointstat, "SetPoint Status (hex)", "22"},
                 Case{&WorkingSettings::save_portA, "Port A (hex)", "33"},
                 Case{&WorkingSettings::save_portG, "Port G (hex)", "44"},
                 Case{&WorkingSettings::save_portH, "Port H (hex)", "55"}}) {
    WorkingSettings s = no_groups();
    s.*c.flag = true;
    EXPECT_EQ(header_columns(s, 0), std::string("Time\t") + c.header);
    EXPECT_EQ(line_of(s, r), std::string("14:03:27\t") + c.value + "\r\n") << c.header;
  }
}

TEST(DatalogLine, HexIsTwoUpperCaseDigits) {
  WorkingSettings s = no_groups();
  s.save_portA = true;
  struct Case {
    int32_t port_a;
    const char* expected;
  };
  for (Case c : {Case{0x0A, "0A"}, Case{0xFF, "FF"}, Case{0x00, "00"}, Case{0x1A, "1A"}}) {
    StatusRecord r = sample_record();
    r.port_a = c.port_a;
    EXPECT_EQ(line_of(s, r), std::string("14:03:27\t") + c.expected + "\r\n");
  }
}

TEST(DatalogLine, SixteenBitFieldsAreSignedDecimals) {
  WorkingSettings s = no_groups();
  s.save_main = true;
  StatusRecord r = sample_record();
  // The 16-bit extremes must come out signed and whole.
  r.ngr_cal = -32768;
  r.ngr_change = 32767;
  EXPECT_EQ(line_of(s, r), "14:03:27\t0.1\t10\t1.0\t-32768\t12\t3\t32767\t0\r\n");
}

TEST(DatalogLine, TimeIsZeroPadded) {
  struct Case {
    LocalDateTime time;
    const char* expected;
  };
  // Month and day vary but never appear; only hours, minutes and seconds are written, each padded
  // to two digits.
  for (Case c : {Case{{1, 1, 0, 0, 0}, "00:00:00\r\n"}, Case{{1, 1, 9, 5, 7}, "09:05:07\r\n"},
                 Case{{12, 31, 23, 59, 59}, "23:59:59\r\n"}}) {
    EXPECT_EQ(line_of(no_groups(), sample_record(), c.time), c.expected);
  }
}

// Whatever the selection and variant, the header line and the data line have the same columns.
TEST(DatalogLine, HeaderAndLineColumnsAgreeForEverySelection) {
  for (int mask = 0; mask < 128; ++mask) {
    const WorkingSettings s = settings_with_groups(mask);
    for (int32_t variant : {0, 1, 2}) {
      StatusRecord r = sample_record();
      r.unit_variant = variant;
      std::string header = header_columns(s, variant);
      std::string line = line_of(s, r);
      EXPECT_EQ(std::count(header.begin(), header.end(), '\t'),
                std::count(line.begin(), line.end(), '\t'))
          << "mask " << mask << " variant " << variant;
    }
  }
  std::string full = line_of(WorkingSettings{}, sample_record());
  // Time, 9 main, 6 network and 5 hex columns: 20 tabs, 21 columns.
  EXPECT_EQ(std::count(full.begin(), full.end(), '\t') + 1, 21);
}

TEST(DatalogFileName, BaseNameMonthAndDay) {
  struct Case {
    const char* base;
    int month, day;
    const char* expected;
  };
  // The buffer starts with junk to show it is replaced, not appended to; month and day are each
  // padded to two digits, so 1 and 1 give _0101.
  std::string out = "previous contents that must go";
  for (Case c : {Case{"/var/log/HXT8120", 8, 25, "/var/log/HXT8120_0825.txt"},
                 Case{"HXT8120", 1, 1, "HXT8120_0101.txt"}, Case{"log", 12, 31, "log_1231.txt"}}) {
    format_datalog_file_name(out, c.base, c.month, c.day);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(DatalogLine, ReusedBufferIsNotReallocated) {
  std::string buffer;
  // 512 bytes must hold a variant-2 header with a longer model name plus a full line; if either
  // append grew the string, data() would move and the check would fail.
  buffer.reserve(512);
  const char* storage = buffer.data();
  for (int i = 0; i < 3; ++i) {
    buffer.clear();
    append_datalog_header(buffer, WorkingSettings{}, 2, "DX-410AU", "Firmware Version: 31");
    append_datalog_line(buffer, WorkingSettings{}, sample_record(), sample_time);
    EXPECT_EQ(buffer.data(), storage);
  }
}

}  // namespace
}  // namespace hxt
