#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "datalog/datalog_writer.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt {

// The datalog as the running link keeps it: a line for every save_rate-th accepted packet, a
// header block first after each connect, each line and header worked out from the packet it
// logs. A line that cannot be written is retried with the next packet; the user is told once
// per failure episode, not once per packet, and again only after a line has been written.
class DatalogRecorder : public QObject {
  Q_OBJECT

 public:
  DatalogRecorder();

  // The next line is preceded by a header block (a connect, changed datalog settings).
  void start_block() { header_pending_ = true; }
  bool header_pending() const { return header_pending_; }
  bool failing() const { return failing_; }
  // A unit named by the user instead of the one the packets report (the firmware still comes
  // from the packets).
  void set_unit_override(std::optional<UnitIdentity> unit) { unit_override_ = unit; }

  // Writes the line for this packet at this time; true when it was written whole.
  bool record(const WorkingSettings& settings, const StatusRecord& packet,
              const LocalDateTime& now);

 signals:
  // The first failure of an episode: the reason, naming the file by its full path.
  void failed(const QString& reason);
  // A line was written again after failures.
  void recovered();

 private:
  DatalogWriter writer_;
  bool header_pending_ = false;
  bool failing_ = false;
  std::optional<UnitIdentity> unit_override_;
};

}  // namespace hxt
