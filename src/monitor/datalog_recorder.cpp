#include "monitor/datalog_recorder.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "datalog/datalog_format.h"
#include "display/value_tables.h"

namespace hxt {

DatalogRecorder::DatalogRecorder() : writer_([this] { note_failure(); }) {}

void DatalogRecorder::note_failure() {
  failure_errno_ = errno;
}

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

  failure_errno_ = 0;
  if (writer_.write_line(settings, line, model, firmware.view(), header_pending_, now)) {
    if (failing_) {
      failing_ = false;
      emit recovered();
    }
    return true;
  }
  if (!failing_) {
    failing_ = true;
    std::string path;
    format_datalog_file_name(path, settings.FileName, now.month, now.day);
    QString reason = QString::fromStdString(path);
    if (failure_errno_ != 0)
      reason += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(failure_errno_));
    emit failed(reason);
  }
  return false;
}

}  // namespace hxt
