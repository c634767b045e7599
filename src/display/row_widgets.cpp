/*
 * Turns the row tables into widgets and keeps them current. create_rows makes one caption label
 * and one value field per PageRow, in table order, and each RowWidgets keeps a pointer to its
 * table row. The other helpers walk that list to set captions, apply a unit variant, write or
 * clear values, colour the fields and place them; placement pairs widgets with rectangles by
 * index. value_text and the alarm functions read a row's source and bit against a StatusRecord.
 */
#include "display/row_widgets.h"

#include <QLabel>
#include <QWidget>
#include <optional>
#include <string_view>

#include "display/field_style.h"
#include "display/qt_text.h"
#include "display/value_tables.h"

namespace hxt {
namespace {

// Widget object names are the row name plus a suffix, such as main_gftime_L for a caption and
// main_gftime_E for its value.
QString name_of(const PageRow& row, const char* suffix) {
  return qt_text(row.name) + QLatin1String(suffix);
}

}  // namespace

PageRowWidgets create_rows(std::span<const PageRow> rows, std::span<QWidget* const> columns) {
  PageRowWidgets built;
  built.reserve(rows.size());
  for (const PageRow& row : rows) {
    // row.column indexes the page's column widgets, so columns needs an entry for every column the
    // table uses: two for Main and four for Details.
    QWidget* column = columns[static_cast<std::size_t>(row.column)];
    RowWidgets widgets{&row, make_caption(column, name_of(row, "_L"), qt_text(row.caption)),
                       make_value_field(column, name_of(row, "_E"))};
    if (needs_system_parameters(row)) {
      widgets.caption->setToolTip(QString::fromLatin1(system_parameters_hint));
      widgets.value->setToolTip(QString::fromLatin1(system_parameters_hint));
    }
    // Rows that no variant shows are hidden once here, and apply_variant keeps them hidden because
    // their mask is 0.
    if (row.shown_for == shown_never) {
      widgets.caption->hide();
      widgets.value->hide();
    }
    built.push_back(widgets);
  }
  return built;
}

QString value_text(const PageRow& row, const StatusRecord& r, const WorkingSettings& settings) {
  // row.bit picks one of the flag byte's per-bit texts; the tables use bits 0-7.
  const auto bit_text = [&row](const FlagTexts& texts) {
    return qt_text(texts[static_cast<std::size_t>(row.bit)]);
  };
  switch (row.source) {
    case RowSource::GfTimeText:
      return qt_text(r.gf_time_text);
    case RowSource::GfSettingText:
      return qt_text(r.gf_setting_text);
    case RowSource::PulseTimeText:
      return qt_text(r.pulse_time_text);
    case RowSource::NgrCal:
      return QString::number(r.ngr_cal);
    case RowSource::NgrCurrent:
      return QString::number(r.ngr_current);
    case RowSource::NgrVoltage:
      return QString::number(r.ngr_voltage);
    case RowSource::NgrChange:
      return QString::number(r.ngr_change);
    case RowSource::RelayStatus:
      return QString::number(r.relay_status);
    case RowSource::NgrCurrentAmperes:
      return settings.ct_selected ? qt_text(r.ngr_current_a_text.view())
                                  : QString::fromLatin1(not_configured_text);
    case RowSource::NgrVoltageVolts:
      return settings.voltage_selected ? qt_text(r.ngr_voltage_v_text.view())
                                       : QString::fromLatin1(not_configured_text);
    case RowSource::Switches:
      return QString::number(r.switches);
    case RowSource::RecordHead:
      return QString::number(r.record_head);
    case RowSource::NetMode:
      return QString::number(r.net_mode);
    case RowSource::NetGfTime:
      return QString::number(r.net_gf_time);
    case RowSource::NetGfSetting:
      return QString::number(r.net_gf_setting);
    case RowSource::NetPulseTime:
      return QString::number(r.net_pulse_time);
    case RowSource::NetSwitches:
      return QString::number(r.net_switches);
    case RowSource::TripStatusBit:
      return bit_text(r.trip_status_texts);
    case RowSource::SetpointStatusBit:
      return bit_text(r.setpoint_status_texts);
    case RowSource::PortABit:
      return bit_text(r.port_a_texts);
    case RowSource::PortGBit:
      return bit_text(r.port_g_texts);
    case RowSource::PortHBit:
      return bit_text(r.port_h_texts);
  }
  // This is reached only for a value outside the enumerators, and gives an empty string.
  return {};
}

namespace {

// The flag byte a bit row reads; none for rows that show no trip, set-point or Port H bit.
std::optional<FlagByte> alarm_byte(RowSource source) {
  switch (source) {
    case RowSource::TripStatusBit:
      return FlagByte::TripStatus;
    case RowSource::SetpointStatusBit:
      return FlagByte::SetpointStatus;
    case RowSource::PortHBit:
      return FlagByte::PortH;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool row_reports_alarm(const PageRow& row, const StatusRecord& record) {
  const std::optional<FlagByte> byte = alarm_byte(row.source);
  if (!byte) return false;
  // Trip status is the default byte; the two ifs switch it to set-point status or Port H.
  int32_t bits = record.trip_status;
  if (*byte == FlagByte::SetpointStatus) bits = record.setpoint_status;
  if (*byte == FlagByte::PortH) bits = record.port_h;
  // The bit's state is shifted down and masked: port_h 0x20 with bit 5 gives 1, so flag_bit_alarm
  // is asked about bit 5 of Port H being set.
  return flag_bit_alarm(*byte, row.bit, ((bits >> row.bit) & 1) != 0);
}

bool row_can_alarm(const PageRow& row) {
  const std::optional<FlagByte> byte = alarm_byte(row.source);
  // A bit can alarm when flag_bit_alarm calls either its set or its clear state an alarm; Port A,
  // Port G and non-bit rows never can.
  return byte && (flag_bit_alarm(*byte, row.bit, true) || flag_bit_alarm(*byte, row.bit, false));
}

void set_base_captions(const PageRowWidgets& rows) {
  for (const RowWidgets& w : rows) w.caption->setText(qt_text(w.row->caption));
}

void apply_variant(const PageRowWidgets& rows, int unit_variant) {
  for (const RowWidgets& w : rows) {
    // Only rows with a DX-410AU caption are recaptioned, so the others keep whatever caption
    // set_base_captions gave them.
    if (!w.row->au_caption.empty()) {
      w.caption->setText(qt_text(caption_for_variant(*w.row, unit_variant)));
    }
    // Visibility is recomputed on every call, so a row hidden for one variant comes back on
    // another.
    const bool shown = shown_for_variant(*w.row, unit_variant);
    w.caption->setVisible(shown);
    w.value->setVisible(shown);
  }
}

void write_values(const PageRowWidgets& rows, const StatusRecord& record,
                  const WorkingSettings& settings) {
  for (const RowWidgets& w : rows) {
    w.value->setText(value_text(*w.row, record, settings));
    // Looking up a field's alarm state is dear at one packet per field; only bit rows that
    // can report one are looked at (the others are cleared with the display).
    if (row_can_alarm(*w.row)) set_alarm(w.value, row_reports_alarm(*w.row, record));
  }
}

void clear_values(const PageRowWidgets& rows) {
  for (const RowWidgets& w : rows) {
    w.value->setText(QString::fromLatin1(blank_value_text));
    // Every row's alarm is cleared here, which write_values relies on for the rows it never
    // checks.
    set_alarm(w.value, false);
  }
}

void set_data_colors(const PageRowWidgets& rows, const QColor& background, const QColor& text) {
  for (const RowWidgets& w : rows) set_value_colors(w.value, background, text);
}

void place_rows(const PageRowWidgets& rows, const std::vector<RowRects>& rects) {
  // Rows and rectangles are paired by index and the loop stops at the shorter list, so rects must
  // come in table order.
  for (std::size_t i = 0; i < rows.size() && i < rects.size(); ++i) {
    rows[i].caption->setGeometry(rects[i].caption);
    rows[i].value->setGeometry(rects[i].value);
  }
}

}  // namespace hxt
