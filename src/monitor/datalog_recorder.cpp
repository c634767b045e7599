#include "monitor/datalog_recorder.h"

#include <string>

#include "datalog/datalog_format.h"
#include "display/value_tables.h"

namespace hxt {

DatalogRecorder::DatalogRecorder() : writer_(nullptr) {}

bool DatalogRecorder::record(const WorkingSettings& settings, const StatusRecord& packet,
                             const LocalDateTime& now) {
  // The pages may still show another packet (the first after a connect is not shown): the
  // line, and its header, describe this one.
  StatusRecord line = packet;
  UnitIdentity unit = decode_unit_byte(line.unit_byte);
  if (unit_override_) {
    unit.unit_variant = unit_override_->unit_variant;
    unit.model_flag = unit_override_->model_flag;
  }
  line.model_flag = unit.model_flag;
  line.unit_variant = unit.unit_variant;
  line.firmware_version = unit.firmware_version;
  convert_record(line, settings);
  const std::string_view model = unit_name(unit.unit_variant, unit.model_flag).value_or("");
  const ShortText firmware = firmware_version_text(unit.firmware_version);

  if (writer_.write_line(settings, line, model, firmware.view(), header_pending_, now)) {
    if (failing_) {
      failing_ = false;
      emit recovered();
    }
    return true;
  }
  if (!failing_) {
    failing_ = true;
    emit failed(QString::fromStdString(writer_.failure_reason()));
  }
  return false;
}

}  // namespace hxt
