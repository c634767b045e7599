#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "publish/mqtt_options.h"

namespace hxt {

// One message for the broker.
struct OutgoingMessage {
  std::string topic;
  std::string payload;
  int qos = 0;
  bool retain = false;
};

// A broker connection on a thread of its own: connects, reconnects with a doubling wait, keeps
// outgoing messages in a bounded store while the broker cannot be reached, and stops cleanly.
// libmosquitto is driven by that thread alone, so callers only ever touch a locked queue and
// never wait for the network. No Qt: the handlers run on the connection's thread.
class MqttConnection {
 public:
  struct Handlers {
    std::function<void()> connected;
    // reason: why the connection failed or ended; was_connected: it had been accepted;
    // retry_ms: the wait before the next try.
    std::function<void(const std::string& reason, bool was_connected, int retry_ms)> disconnected;
    // Events thrown away because the store was full, reported once the broker has them again.
    std::function<void(uint64_t count)> dropped;
    std::function<void(const std::string& topic, const std::string& payload, bool retained)>
        message;
  };

  struct Session {
    std::string status_topic;  // non-empty: "online" on connect, "offline" as will and at stop
    std::vector<std::string> subscriptions;
    int subscription_qos = 1;
  };

  MqttConnection(MqttOptions options, Session session, Handlers handlers);
  ~MqttConnection();  // stop()
  MqttConnection(const MqttConnection&) = delete;
  MqttConnection& operator=(const MqttConnection&) = delete;

  // Sets up the client and starts the thread; returns why that failed, or an empty string.
  std::string start();
  // Sends what is queued and the "offline" status, waits for the broker to take it (at most
  // drain), disconnects and ends the thread; no handler runs after it returns.
  void stop(std::chrono::milliseconds drain = std::chrono::seconds(2));

  // Keeps only the newest message per topic until it is sent.
  void post_latest(OutgoingMessage message);
  // Queues a message; while the broker is away at most event_queue_limit of them wait, the
  // oldest going first, and those dropped are counted.
  void post(OutgoingMessage message);

  struct Core;

 private:
  std::shared_ptr<Core> core_;
  std::thread thread_;
};

}  // namespace hxt
