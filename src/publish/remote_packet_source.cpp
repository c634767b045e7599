/*
 * Adapts RemoteSource to the PacketSource signals: live packets become packet_arrived as byte
 * strings, retained ones are dropped, and presence, disconnects and reconnects pass through
 * unchanged.
 */
#include "publish/remote_packet_source.h"

namespace hxt {

RemotePacketSource::RemotePacketSource(MqttOptions options, QObject* parent)
    : PacketSource(parent),
      name_(QString::fromStdString(options.topic_prefix)),
      remote_(std::move(options)) {
  connect(&remote_, &RemoteSource::packet_received, this,
          [this](const QByteArray& packet, bool retained) {
            if (!retained) emit packet_arrived(packet.toStdString());
          });
  connect(&remote_, &RemoteSource::publisher_status, this, &PacketSource::presence_changed);
  connect(&remote_, &RemoteSource::disconnected, this, &PacketSource::problem);
  connect(&remote_, &RemoteSource::connected, this, &PacketSource::recovered);
}

bool RemotePacketSource::start() {
  return remote_.start();
}

}  // namespace hxt
