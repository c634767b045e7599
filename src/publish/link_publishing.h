#pragma once

#include <QObject>

#include <cstdint>
#include <optional>

#include "publish/publisher.h"
#include "settings/working_settings.h"

namespace hxt {

class LinkMonitor;
struct AcceptedPacket;

// Publishes what a running link does: every n-th accepted packet as a state, and the link's
// events (connect, disconnect, communications lost and back, every change of the trip status).
class LinkPublishing : public QObject {
  Q_OBJECT

 public:
  // The settings are the live ones, for the texts in A and V.
  LinkPublishing(LinkMonitor& monitor, Publisher& publisher, const WorkingSettings& settings,
                 int every = 1);

 private:
  void packet_accepted(const AcceptedPacket& packet);
  void event(std::string_view kind, const QString& text);

  Publisher& publisher_;
  const WorkingSettings& settings_;
  int every_;
  int64_t accepted_ = 0;
  std::optional<int32_t> last_trip_status_;
  bool lost_ = false;
};

}  // namespace hxt
