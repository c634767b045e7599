#pragma once

#include <QColor>
#include <QString>
#include <span>
#include <vector>

#include "display/page_layout.h"
#include "display/page_rows.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

class QLabel;
class QWidget;

namespace hxt {

inline constexpr char blank_value_text[] = "-----";
inline constexpr char not_configured_text[] = "Not Configured";
inline constexpr char system_parameters_hint[] = "Requires Voltage and CT selections to be set.";

// The caption and value field built for one row of a page table.
struct RowWidgets {
  const PageRow* row = nullptr;
  QLabel* caption = nullptr;
  QLabel* value = nullptr;
};

using PageRowWidgets = std::vector<RowWidgets>;

// Builds every row of a table into its column; rows shown for no variant start hidden.
PageRowWidgets create_rows(std::span<const PageRow> rows, std::span<QWidget* const> columns);

// The text a row's value field shows for a converted record.
QString value_text(const PageRow& row, const StatusRecord& record, const WorkingSettings& settings);

// True when the row shows a bit that reports a trip or a fault in this record ("Trip", "Error",
// "Internal Fault", "Fault" in the trip status, set-point status or Port H).
bool row_reports_alarm(const PageRow& row, const StatusRecord& record);
// True when some state of the row's bit reports a trip or a fault.
bool row_can_alarm(const PageRow& row);

void set_base_captions(const PageRowWidgets& rows);
// Captions and visibility of one unit variant (0-2); a hidden row keeps its place.
void apply_variant(const PageRowWidgets& rows, int unit_variant);
// Also shows every value field that reports a trip or fault in the alarm colours, and the others
// in the data colours.
void write_values(const PageRowWidgets& rows, const StatusRecord& record,
                  const WorkingSettings& settings);
void clear_values(const PageRowWidgets& rows);
void set_data_colors(const PageRowWidgets& rows, const QColor& background, const QColor& text);
void place_rows(const PageRowWidgets& rows, const std::vector<RowRects>& rects);

}  // namespace hxt
