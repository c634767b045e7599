/*
 * Reads the program's tab-separated datalog text files back into trend samples, gap marks and
 * events. read_into splits a file into lines and runs a small state machine over them. A "Data
 * File for" line sets the unit byte and opens a block, the next non-empty line names the columns,
 * and each later line is checked against those columns before it becomes a TrendSample and a
 * packet for an EventDetector whose baseline restarts with every block. Times are the date from
 * the file name plus each line's clock time in local time, resolved through LocalHours.
 * read_datalog_files merges several files into one load, and fill_trend_store replays that load
 * into a TrendStore.
 */
#include "events/datalog_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "events/event_detector.h"

namespace hxt {

namespace {

constexpr std::string_view data_file_prefix = "Data File for ";
// NaN stands for a value that was not logged. It fills the metered columns a header lacks and the
// two sample slots a datalog never carries.
constexpr float no_value = std::numeric_limits<float>::quiet_NaN();

// The text after the last '/', or the whole path when there is none. It is used only to name the
// file in report messages.
std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a regular file in one pass into a buffer sized by fstat. A read interrupted by a signal is
// retried, and an early end of file just shortens text to what was read. On failure error holds
// errno (EINVAL when errno is zero), and the descriptor is closed on every path.
bool read_whole_file(const std::string& path, std::string& text, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  struct stat st {};
  // Directories, pipes and devices are refused here, since their st_size does not give a content
  // length to size the buffer with.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = errno != 0 ? errno : EINVAL;
    ::close(fd);
    return false;
  }
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  ::close(fd);
  return true;
}

// Which column of the current header block holds what; -1 where it was not logged.
struct Columns {
  // Number of fields on the column line; every data line of the block must have exactly this many.
  std::size_t count = 0;
  int current = -1;
  int voltage = -1;
  int change = -1;
  int relay_status = -1;
  int trip_status = -1;
  int setpoint_status = -1;
  int port_a = -1;
  int port_h = -1;
  // Model bits (0xE0) and firmware bits (0x1F) from the block's "Data File for" line, copied into
  // each record.
  int32_t unit_byte = 0;
};

template <typename F>
void for_each_field(std::string_view line, F&& f) {
  std::size_t index = 0;
  while (true) {
    const auto tab = line.find('\t');
    f(index++, line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
}

// The whole text must be decimal: "12" passes, while "12 " and "" fail, because from_chars has to
// consume every character. A leading '-' is accepted.
bool parse_int(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

// Exactly two hex digits in either case: "1F" gives 31, while "1" and "01F" fail.
bool parse_hex_byte(std::string_view text, int32_t& value) {
  if (text.size() != 2) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + 2, value, 16);
  return ec == std::errc{} && end == text.data() + 2;
}

// Reads the ASCII digits at at and at+1 and requires value < limit. For example "23" with limit 24
// gives 23, and "24" fails. The caller must make sure both positions exist.
bool two_digits(std::string_view text, std::size_t at, int limit, int& value) {
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = (a - '0') * 10 + (b - '0');
  return value < limit;
}

// The unit byte a "Data File for <model>, Firmware Version: n" line stands for.
int32_t unit_byte_of_header(std::string_view line) {
  // Requires a line that starts with data_file_prefix, which read_into checks. Example: "Data File
  // for DX-410AU, Firmware Version: 35" gives 0x40 | (35 & 0x1F) = 0x43. An unknown model leaves
  // the high bits 0, and a missing or non-numeric version leaves the low bits 0.
  line.remove_prefix(data_file_prefix.size());
  const auto comma = line.find(", ");
  const std::string_view model = line.substr(0, comma);
  int32_t unit = model == "DX-410HV"   ? 0x80
                 : model == "DX-410AU" ? 0x40
                 : model == "MRX-7410" ? 0x20
                                       : 0;
  constexpr std::string_view firmware = "Firmware Version: ";
  if (comma != std::string_view::npos) {
    std::string_view rest = line.substr(comma + 2);
    int32_t version = 0;
    if (rest.substr(0, firmware.size()) == firmware &&
        parse_int(rest.substr(firmware.size()), version)) {
      unit |= version & 0x1F;
    }
  }
  return unit;
}

bool read_columns(std::string_view line, Columns& columns) {
  // The unit byte comes from the header line before this one, so it survives the reset while every
  // column index goes back to -1.
  const int32_t unit_byte = columns.unit_byte;
  columns = Columns{};
  columns.unit_byte = unit_byte;
  bool starts_with_time = false;
  bool au_names = false;
  for_each_field(line, [&](std::size_t i, std::string_view name) {
    const int index = static_cast<int>(i);
    if (i == 0) starts_with_time = name == "Time";
    // The NGR and NER spellings of a column land on the same index; a name given twice keeps its
    // last position.
    if (name == "NGR Current (%)" || name == "NER Current (%)") columns.current = index;
    if (name == "NGR Voltage (%)" || name == "NER Voltage (%)") columns.voltage = index;
    if (name == "NGR Change (ohms)" || name == "NER Change (ohms)") columns.change = index;
    if (name == "NER Current (%)") au_names = true;
    if (name == "Relay Status (int)") columns.relay_status = index;
    if (name == "Trip Status (hex)") columns.trip_status = index;
    if (name == "SetPoint Status (hex)") columns.setpoint_status = index;
    if (name == "Port A (hex)") columns.port_a = index;
    if (name == "Port H (hex)") columns.port_h = index;
    columns.count = i + 1;
  });
  // A header naming no model the program knows still tells an AU by its column names.
  if (au_names && (columns.unit_byte & 0xE0) == 0) columns.unit_byte |= 0x40;
  // Only a line whose first field is "Time" counts as a column line. Otherwise the caller counts
  // it as damaged, and the block's data lines are skipped.
  return starts_with_time;
}

// Seconds since the epoch of a local date and hour, asked of the C library once per hour of
// the day so that a day's file costs 24 calls and daylight saving still comes out right.
class LocalHours {
 public:
  // Local time for one date. at(hour) needs an hour of 0-23 and returns the seconds since the
  // epoch at hh:00:00.
  LocalHours(int year, MonthDay date) : year_(year), date_(date) { hours_.fill(missing); }

  // mktime runs once per hour of the day. With tm_isdst = -1 the C library decides whether
  // daylight saving applies, so the hours on either side of a change get their own offsets. The
  // caller adds minutes and seconds to the hour's result.
  int64_t at(int hour) {
    int64_t& cached = hours_[static_cast<std::size_t>(hour)];
    if (cached == missing) {
      std::tm tm{};
      tm.tm_year = year_ - 1900;
      tm.tm_mon = date_.month - 1;
      tm.tm_mday = date_.day;
      tm.tm_hour = hour;
      tm.tm_isdst = -1;
      cached = static_cast<int64_t>(std::mktime(&tm));
    }
    return cached;
  }

 private:
  // Marks an hour not yet computed.
  static constexpr int64_t missing = std::numeric_limits<int64_t>::min();
  int year_;
  MonthDay date_;
  std::array<int64_t, 24> hours_{};
};

// Appends one file's samples, gaps, events and exactly one report to load, which may already hold
// other files. The *_before sizes let a refused file take back what it added.
void read_into(const std::string& path, int year, DatalogLoad& load) {
  DatalogFileReport report;
  report.path = path;
  const std::string name = base_name(path);
  const auto date = datalog_file_date(path);
  // A name without _MMDD.txt is refused before the file is opened.
  if (!date) {
    report.error = name +
                   ": the file name does not end in _MMDD.txt, so the day of its lines is "
                   "unknown. Datalog files are named <base>_MMDD.txt.";
    load.files.push_back(std::move(report));
    return;
  }
  std::string text;
  int error = 0;
  if (!read_whole_file(path, text, error)) {
    report.error = "Cannot read " + name + ": " + std::strerror(error);
    load.files.push_back(std::move(report));
    return;
  }

  LocalHours hours(year, *date);
  EventDetector detector;
  Columns columns;
  bool in_block = false;      // a "Data File for" line was seen; its column line is due
  bool have_columns = false;  // lines of a block can be read
  // True once any "Data File for" line has appeared; decides whether the file is a datalog at all.
  bool seen_header = false;
  std::size_t line_number = 0;
  std::vector<TrendSample>& samples = load.samples;
  const std::size_t samples_before = samples.size();
  const std::size_t events_before = load.events.size();
  const std::size_t gaps_before = load.gaps.size();
  bool block_started = false;  // the block's first sample is taken
  // One record serves every line. Only unit_byte and the logged status columns are written into
  // it, so a column a block lacks keeps its earlier value, which is zero at first.
  StatusRecord record;

  const auto damaged = [&report, &line_number] {
    if (report.damaged_lines++ == 0) report.first_damaged_line = line_number;
  };

  std::string_view rest = text;
  while (!rest.empty()) {
    const auto newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    // A last line without '\n' is still read.
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    ++line_number;
    // Lines ending in CRLF are read the same as LF lines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // A header is checked before the blank-line skip and resets the block. A header in mid-file
    // therefore starts a new unit, a new column set and a new gap.
    if (line.substr(0, data_file_prefix.size()) == data_file_prefix) {
      columns.unit_byte = unit_byte_of_header(line);
      block_started = false;
      in_block = true;
      have_columns = false;
      seen_header = true;
      continue;
    }
    // Blank lines are skipped everywhere, including between a header and its column line.
    if (line.empty()) continue;
    // A non-empty line before any header means the file is of another kind, and it is refused at
    // once.
    if (!seen_header) {
      report.error = name +
                     " is not an HXT-8120 datalog: it does not begin with a \"Data File for\" "
                     "header block.";
      load.files.push_back(std::move(report));
      samples.resize(samples_before);
      load.gaps.resize(gaps_before);
      return;
    }
    if (in_block) {
      in_block = false;
      if (read_columns(line, columns)) {
        have_columns = true;
        // Each block starts a fresh baseline. Its first line then reports the unit and the bits
        // already present, rather than changes from the previous block.
        detector.reset_baseline("Data File for");
      } else {
        damaged();
      }
      continue;
    }
    // After a refused column line, data lines are skipped until the next header.
    if (!have_columns) {
      damaged();
      continue;
    }

    // "HH:MM:SS" and then exactly the columns of the header.
    int hour = 0, minute = 0, second = 0;
    // "HH:MM:SS" with the hour below 24 and minutes and seconds below 60. A ninth character, when
    // present, must be the tab before the first column.
    if (line.size() < 8 || line[2] != ':' || line[5] != ':' || !two_digits(line, 0, 24, hour) ||
        !two_digits(line, 3, 60, minute) || !two_digits(line, 6, 60, second) ||
        (line.size() > 8 && line[8] != '\t')) {
      damaged();
      continue;
    }
    std::size_t fields = 0;
    bool ok = true;
    int32_t current = 0, voltage = 0, change = 0;
    record.unit_byte = columns.unit_byte;
    // Field 0 is the time and matches no column index. Fields past columns.count are only counted,
    // so a line with extra or missing fields fails the count check below.
    for_each_field(line, [&](std::size_t i, std::string_view field) {
      fields = i + 1;
      if (!ok || i >= columns.count) return;
      const int index = static_cast<int>(i);
      if (index == columns.current)
        ok = parse_int(field, current);
      else if (index == columns.voltage)
        ok = parse_int(field, voltage);
      else if (index == columns.change)
        ok = parse_int(field, change);
      else if (index == columns.relay_status)
        ok = parse_int(field, record.relay_status);
      else if (index == columns.trip_status)
        ok = parse_hex_byte(field, record.trip_status);
      else if (index == columns.setpoint_status)
        ok = parse_hex_byte(field, record.setpoint_status);
      else if (index == columns.port_a)
        ok = parse_hex_byte(field, record.port_a);
      else if (index == columns.port_h)
        ok = parse_hex_byte(field, record.port_h);
    });
    if (!ok || fields != columns.count) {
      damaged();
      continue;
    }
    ++report.lines;
    // Example: 14:05:30 gives hours.at(14) + 330 seconds, times 1000 for milliseconds.
    const int64_t time_ms = (hours.at(hour) + minute * 60 + second) * 1000;
    // A block without any of the three metered columns gives events only: no samples and no gap.
    if (columns.current >= 0 || columns.voltage >= 0 || columns.change >= 0) {
      TrendSample s;
      s.time_ms = time_ms;
      // Slots 0-2 hold current %, voltage % and change in ohms as logged; slots 3 and 4 stay NaN.
      s.values = {columns.current >= 0 ? static_cast<float>(current) : no_value,
                  columns.voltage >= 0 ? static_cast<float>(voltage) : no_value,
                  columns.change >= 0 ? static_cast<float>(change) : no_value, no_value, no_value};
      samples.push_back(s);
      // The first sample of each block records its time as a gap, so the data breaks between
      // blocks and therefore between files.
      if (!block_started) load.gaps.push_back(time_ms);
      block_started = true;
    }
    // Only status groups that have a column in this block are watched, so a missing column never
    // reads as a change.
    WatchedGroups groups;
    groups.trip_status = columns.trip_status >= 0;
    groups.setpoint_status = columns.setpoint_status >= 0;
    groups.relay_status = columns.relay_status >= 0;
    groups.port_a = columns.port_a >= 0;
    groups.port_h = columns.port_h >= 0;
    detector.packet(time_ms, record, load.events, groups);
  }
  // A file that is empty or holds only blank lines ends here. Whatever it added is taken back, and
  // it is reported with an error.
  if (!seen_header) {
    report.error =
        name + " is not an HXT-8120 datalog: it holds no \"Data File for\" header block.";
    samples.resize(samples_before);
    load.events.resize(events_before);
    load.gaps.resize(gaps_before);
  }
  load.files.push_back(std::move(report));
}

}  // namespace

// Example: "log_0315.txt" has the tail "_0315.txt", with '_' at 0, '.' at 5 and "txt" in any case,
// so the result is month 3, day 15. The month must be 1-12 and the day 1-31, so "_0015.txt" and
// "_1300.txt" give none.
std::optional<MonthDay> datalog_file_date(std::string_view path) {
  // "_MMDD.txt" is 9 characters.
  if (path.size() < 9) return std::nullopt;
  const std::string_view tail = path.substr(path.size() - 9);
  if (tail[0] != '_' || tail[5] != '.') return std::nullopt;
  const std::string_view ext = tail.substr(6);
  // ASCII-only lower-casing, so ".TXT" and ".Txt" also pass.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (lower(ext[0]) != 't' || lower(ext[1]) != 'x' || lower(ext[2]) != 't') return std::nullopt;
  MonthDay date;
  if (!two_digits(tail, 1, 13, date.month) || !two_digits(tail, 3, 32, date.day)) {
    return std::nullopt;
  }
  if (date.month < 1 || date.day < 1) return std::nullopt;
  return date;
}

DatalogLoad read_datalog_file(const std::string& path, int year) {
  DatalogLoad load;
  read_into(path, year, load);
  return load;
}

DatalogLoad read_datalog_files(const std::vector<std::string>& paths, int year) {
  // Files are sorted by month*100+day, so 0315 keys as 315. A name without a date keys as 0 and
  // goes first, where read_into refuses it. Files with equal dates keep the caller's order.
  std::vector<std::string> ordered = paths;
  std::stable_sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
    const auto da = datalog_file_date(a);
    const auto db = datalog_file_date(b);
    const int ka = da ? da->month * 100 + da->day : 0;
    const int kb = db ? db->month * 100 + db->day : 0;
    return ka < kb;
  });
  DatalogLoad load;
  // Every file uses the same year. Each read_into call rolls back only its own additions when it
  // refuses a file.
  for (const std::string& path : ordered) read_into(path, year, load);
  // Two files of one day (two base names) interleave.
  std::stable_sort(
      load.samples.begin(), load.samples.end(),
      [](const TrendSample& a, const TrendSample& b) { return a.time_ms < b.time_ms; });
  std::sort(load.gaps.begin(), load.gaps.end());
  std::stable_sort(load.events.begin(), load.events.end(),
                   [](const Event& a, const Event& b) { return a.time_ms < b.time_ms; });
  return load;
}

// Walks samples and gaps together and expects both in ascending order. Every gap at or before a
// sample's time is marked before that sample is appended. A block's gap equals its first sample's
// time, so the line breaks just before that sample.
void fill_trend_store(const DatalogLoad& load, TrendStore& store) {
  auto gap = load.gaps.begin();
  for (const TrendSample& sample : load.samples) {
    for (; gap != load.gaps.end() && *gap <= sample.time_ms; ++gap) store.mark_gap(*gap);
    store.append(sample);
  }
}

// The year of st_mtime in local time; none when stat or localtime_r fails.
std::optional<int> file_modification_year(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::tm tm{};
  const std::time_t t = st.st_mtime;
  if (::localtime_r(&t, &tm) == nullptr) return std::nullopt;
  return tm.tm_year + 1900;
}

}  // namespace hxt
