/*
 * Turns successive status records into Event entries. packet compares each record's flag bytes,
 * relay status and model bits with the previous record. The first record after reset_baseline, or
 * after the model bits change, yields a summary plus one event for each watched bit found
 * abnormal; later records yield one event per watched bit that flipped. Details page rows decide
 * which bits each unit variant watches and give their captions, while value_tables supplies the
 * bit texts and alarm flags that describe_bit makes sentences from. connected, disconnected and
 * communications_lost add Link events and set the baseline and silence state that packet reads.
 */
#include "events/event_detector.h"

#include <array>
#include <span>
#include <utility>

#include "display/page_rows.h"
#include "display/value_tables.h"

namespace hxt {

namespace {

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Lower-cases a copy in ASCII only; other bytes pass through unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// When: a change (set or cleared) or a baseline (found present).
enum class Moment { Change, Baseline };

struct BitEvent {
  EventKind kind;
  bool alarm;
  std::string text;
};

// The words for one bit of a flag byte, from its Details-page caption and its bit texts.
BitEvent describe_bit(FlagByte byte, std::string_view caption, int bit, bool set, int32_t variant,
                      Moment moment) {
  // set_text, the bit's text when set, chooses the sentence form. now_text, its text in the
  // present state, is what the Port sentences print.
  const std::string_view set_text = flag_bit_text(byte, bit, true, variant);
  const std::string_view now_text = flag_bit_text(byte, bit, set, variant);
  const bool alarm = flag_bit_alarm(byte, bit, set);
  const std::string_view verb = moment == Moment::Baseline ? " present" : set ? " set" : " cleared";
  std::string text(caption);
  // A bit whose set text is "Trip" becomes a Trip event. A caption "Ground Fault" gives "Ground
  // Fault trip set", and a caption already ending in "Trip" is not doubled. Port A is excluded
  // because its "Trip" is a function switch.
  if (set_text == "Trip" && byte != FlagByte::PortA) {
    if (!ends_with(caption, "Trip")) text += " trip";
    text += verb;
    return {EventKind::Trip, alarm, std::move(text)};
  }
  switch (byte) {
    case FlagByte::TripStatus:  // "Error", "Internal Fault"
      // For a set text of "Internal Fault" under caption X, this gives "X internal fault present"
      // at a baseline.
      text += ' ';
      text += lower(set_text);
      text += verb;
      return {EventKind::Fault, alarm, std::move(text)};
    case FlagByte::SetpointStatus:
      // Set points say "detected" or "cleared" even at a baseline, where only set bits get this
      // far.
      text += set ? " detected" : " cleared";
      return {EventKind::SetPoint, alarm, std::move(text)};
    case FlagByte::PortH:
      text += ": ";
      text += now_text;
      // Port H bit 5 is a Fault in either state. Other Port H bits are Relay events unless their
      // state raises an alarm.
      return {alarm || (bit == 5) ? EventKind::Fault : EventKind::Relay, alarm, std::move(text)};
    case FlagByte::PortA:
    case FlagByte::PortG:
      text += ": ";
      text += now_text;
      return {EventKind::Setting, alarm, std::move(text)};
  }
  // Reached only with a FlagByte value outside its five named values.
  return {EventKind::Setting, alarm, std::move(text)};
}

// Only the four sources that watched() accepts reach this; any other source would read as Port H.
FlagByte flag_byte_of(RowSource source) {
  switch (source) {
    case RowSource::TripStatusBit:
      return FlagByte::TripStatus;
    case RowSource::SetpointStatusBit:
      return FlagByte::SetpointStatus;
    case RowSource::PortABit:
      return FlagByte::PortA;
    default:
      return FlagByte::PortH;
  }
}

// Rows of any other source, the relay status row included, are not treated as bits. Relay status
// is compared as a whole number in report_changes.
bool watched(RowSource source, const WatchedGroups& groups) {
  switch (source) {
    case RowSource::TripStatusBit:
      return groups.trip_status;
    case RowSource::SetpointStatusBit:
      return groups.setpoint_status;
    case RowSource::PortABit:
      return groups.port_a;
    case RowSource::PortHBit:
      return groups.port_h;
    default:
      return false;
  }
}

// The Details page captions every bit it shows; the Main page's rows repeat some of them.
std::span<const PageRow> captioning_rows() {
  return details_rows();
}

// The caption the Details page gives the relay status row, or "Relay Status" when no row has that
// source.
std::string_view relay_status_caption() {
  for (const PageRow& row : captioning_rows()) {
    if (row.source == RowSource::RelayStatus) return row.caption;
  }
  return "Relay Status";
}

}  // namespace

std::string_view event_kind_name(EventKind kind) {
  switch (kind) {
    case EventKind::Trip:
      return "Trip";
    case EventKind::Fault:
      return "Fault";
    case EventKind::SetPoint:
      return "Set point";
    case EventKind::Relay:
      return "Relay";
    case EventKind::Setting:
      return "Setting";
    case EventKind::Unit:
      return "Unit";
    case EventKind::Link:
      return "Link";
  }
  return "Link";
}

// Tries the exact model first, then the same variant without model_flag, then "DX-410". Example:
// variant 1 with model_flag set has no name of its own, so it falls back to "DX-410HV".
std::string_view event_unit_name(int32_t unit_variant, bool model_flag) {
  if (auto name = unit_name(unit_variant, model_flag)) return *name;
  if (auto name = unit_name(unit_variant, false)) return *name;
  return "DX-410";
}

void EventDetector::add(std::vector<Event>& out, int64_t time_ms, EventKind kind, bool alarm,
                        std::string text) const {
  // Each event carries the unit name in effect when it is added.
  out.push_back(Event{time_ms, unit_, kind, alarm, std::move(text)});
}

// The next packet reports a baseline whatever it holds. Silence is cleared too, so no
// "Communications restored" follows a reset.
void EventDetector::reset_baseline(std::string_view summary_prefix) {
  have_baseline_ = false;
  silent_ = false;
  summary_prefix_ = summary_prefix;
}

void EventDetector::connected(int64_t time_ms, std::string_view port, std::vector<Event>& out) {
  // The port is stored before the event so the text can name it. It stays stored after a
  // disconnect.
  port_ = port;
  reset_baseline();
  add(out, time_ms, EventKind::Link, false, "Connected to " + port_);
}

void EventDetector::disconnected(int64_t time_ms, std::vector<Event>& out) {
  add(out, time_ms, EventKind::Link, false,
      port_.empty() ? std::string("Disconnected") : "Disconnected from " + port_);
  reset_baseline();
}

void EventDetector::communications_lost(int64_t time_ms, int silence_seconds,
                                        std::vector<Event>& out) {
  // Only the first report of one silence is added; packet clears silent_ when data comes back.
  if (silent_) return;
  silent_ = true;
  add(out, time_ms, EventKind::Link, true,
      "Communications lost (" + std::to_string(silence_seconds) + " s)");
}

std::size_t EventDetector::packet(int64_t time_ms, const StatusRecord& record,
                                  std::vector<Event>& out, const WatchedGroups& groups) {
  // unit_bits keeps only the model bits (0xE0), so a different firmware version alone never counts
  // as a change.
  const State now{record.trip_status, record.setpoint_status, record.relay_status,
                  record.port_a,      record.port_h,          record.unit_byte & 0xE0};
  // Unchanged data with a baseline adds nothing and returns 0. A pending silence or a missing
  // baseline always goes on to the steps below.
  if (have_baseline_ && !silent_ && now.trip_status == last_.trip_status &&
      now.setpoint_status == last_.setpoint_status && now.relay_status == last_.relay_status &&
      now.port_a == last_.port_a && now.port_h == last_.port_h &&
      now.unit_bits == last_.unit_bits) {
    return 0;
  }

  const std::size_t before = out.size();
  if (silent_) {
    silent_ = false;
    // Without a baseline there is nothing to have been restored, so only the baseline follows.
    if (have_baseline_) add(out, time_ms, EventKind::Link, false, "Communications restored");
  }
  // A new model bit pattern names both units and drops the baseline. The new unit's state is then
  // reported as a baseline under its own variant, not as changes against the old one.
  if (have_baseline_ && now.unit_bits != last_.unit_bits) {
    const UnitIdentity id = decode_unit_byte(record.unit_byte);
    const std::string previous = unit_;
    unit_ = event_unit_name(id.unit_variant, id.model_flag);
    add(out, time_ms, EventKind::Unit, false, "Unit changed from " + previous + " to " + unit_);
    have_baseline_ = false;
  }
  if (!have_baseline_) {
    report_baseline(time_ms, record, groups, out);
  } else {
    report_changes(time_ms, now, groups, out);
  }
  // last_ is updated only after report_changes has compared against it.
  last_ = now;
  return out.size() - before;
}

void EventDetector::report_baseline(int64_t time_ms, const StatusRecord& record,
                                    const WatchedGroups& groups, std::vector<Event>& out) {
  const UnitIdentity id = decode_unit_byte(record.unit_byte);
  variant_ = id.unit_variant;
  unit_ = event_unit_name(id.unit_variant, id.model_flag);
  have_baseline_ = true;
  // The summary reads the prefix from reset_baseline, a space, the unit, ", " and the firmware
  // text; datalog reading passes "Data File for" as the prefix.
  add(out, time_ms, EventKind::Link, false,
      summary_prefix_ + " " + unit_ + ", " +
          std::string(firmware_version_text(id.firmware_version).view()));
  const State now{record.trip_status, record.setpoint_status, record.relay_status,
                  record.port_a,      record.port_h,          record.unit_byte & 0xE0};
  for (const PageRow& row : captioning_rows()) {
    if (!watched(row.source, groups) || !shown_for_variant(row, variant_)) continue;
    const FlagByte byte = flag_byte_of(row.source);
    const int32_t bits = byte == FlagByte::TripStatus       ? now.trip_status
                         : byte == FlagByte::SetpointStatus ? now.setpoint_status
                         : byte == FlagByte::PortA          ? now.port_a
                                                            : now.port_h;
    const bool set = ((bits >> row.bit) & 1) != 0;
    // At a baseline only abnormal bits are listed: any bit whose state is an alarm, or a set point
    // that is set. Relay status is not reported here; its first change appears in report_changes.
    const bool abnormal =
        flag_bit_alarm(byte, row.bit, set) || (byte == FlagByte::SetpointStatus && set);
    if (!abnormal) continue;
    BitEvent e = describe_bit(byte, caption_for_variant(row, variant_), row.bit, set, variant_,
                              Moment::Baseline);
    add(out, time_ms, e.kind, e.alarm, std::move(e.text));
  }
}

void EventDetector::report_changes(int64_t time_ms, const State& now, const WatchedGroups& groups,
                                   std::vector<Event>& out) {
  for (const PageRow& row : captioning_rows()) {
    if (!watched(row.source, groups) || !shown_for_variant(row, variant_)) continue;
    const FlagByte byte = flag_byte_of(row.source);
    const auto pick = [byte](const State& s) {
      return byte == FlagByte::TripStatus       ? s.trip_status
             : byte == FlagByte::SetpointStatus ? s.setpoint_status
             : byte == FlagByte::PortA          ? s.port_a
                                                : s.port_h;
    };
    // XOR leaves 1 wherever the byte differs. For a previous 0x05 and a current 0x04 it gives
    // 0x01, so only the row for bit 0 reports, as cleared.
    const int32_t changed = pick(now) ^ pick(last_);
    if (((changed >> row.bit) & 1) == 0) continue;
    const bool set = ((pick(now) >> row.bit) & 1) != 0;
    BitEvent e = describe_bit(byte, caption_for_variant(row, variant_), row.bit, set, variant_,
                              Moment::Change);
    add(out, time_ms, e.kind, e.alarm, std::move(e.text));
  }
  // Relay status is compared as one number and reported under its Details caption, for example
  // "Relay Status changed from 1 to 3".
  if (groups.relay_status && now.relay_status != last_.relay_status) {
    add(out, time_ms, EventKind::Relay, false,
        std::string(relay_status_caption()) + " changed from " +
            std::to_string(last_.relay_status) + " to " + std::to_string(now.relay_status));
  }
}

}  // namespace hxt
