#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/event.h"
#include "events/trend_store.h"

namespace hxt {

// What reading one datalog file gave.
struct DatalogFileReport {
  std::string path;
  std::size_t lines = 0;               // data lines taken
  std::size_t damaged_lines = 0;       // lines skipped as damaged
  std::size_t first_damaged_line = 0;  // 1-based line number of the first; 0 when none
  std::string error;                   // not empty: the file was not loaded, and why
};

// Past datalogs read back as trend samples and the events their status columns show.
struct DatalogLoad {
  std::vector<TrendSample> samples;  // in time order; amperes and volts are not logged (NaN)
  // Where the data breaks: the time of the first sample of every header block (a connect) and
  // so of every file, ascending. TrendStore::mark_gap takes them.
  std::vector<int64_t> gaps;
  std::vector<Event> events;
  std::vector<DatalogFileReport> files;
};

struct MonthDay {
  int month = 0;
  int day = 0;
};

// The date in a datalog file name "<base>_MMDD.txt" (".txt" in any case); none when the name
// has no valid date there.
std::optional<MonthDay> datalog_file_date(std::string_view path);

// Reads one of the program's own datalog files. The day comes from the file name, the year
// from the caller (asked, or taken from the file's modification time). Header blocks set the
// unit and the columns of the lines that follow; each starts a new baseline for the events,
// summarised as "Data File for <unit>, Firmware Version: n". Events come from the Trip Status,
// SetPoint Status, Port A, Port H and Relay Status columns, where they were logged.
// A line that does not fit its header is skipped and counted; a file of another kind, or one
// whose name carries no date, is refused with a message in its report.
DatalogLoad read_datalog_file(const std::string& path, int year);

// Several files, read in the order of their dates and merged; each has its own report.
DatalogLoad read_datalog_files(const std::vector<std::string>& paths, int year);

// The samples into the store, the lines breaking at the load's gaps.
void fill_trend_store(const DatalogLoad& load, TrendStore& store);

// The year of a file's modification time in local time; none when the file cannot be read.
std::optional<int> file_modification_year(const std::string& path);

}  // namespace hxt
