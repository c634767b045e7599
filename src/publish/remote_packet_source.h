#pragma once

#include <QString>

#include "monitor/packet_source.h"
#include "publish/mqtt_options.h"
#include "publish/remote_source.h"

namespace hxt {

// A monitor elsewhere as the link's packet source: the packets its live state messages carry and
// its online/offline word, through the broker. The state the broker kept from before is not a
// packet received now, so it is left out: it would be counted and logged with the wrong time.
class RemotePacketSource : public PacketSource {
  Q_OBJECT

 public:
  explicit RemotePacketSource(MqttOptions options, QObject* parent = nullptr);

  // The topic prefix watched.
  QString name() const override { return name_; }
  // Its last level: the far end's port in the logger's default prefix.
  QString short_name() const override { return name_.section(QLatin1Char('/'), -1); }
  bool start() override;
  void stop() override { remote_.stop(); }

 private:
  QString name_;  // before remote_, which takes the options
  RemoteSource remote_;
};

}  // namespace hxt
