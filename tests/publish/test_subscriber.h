/*
 * Runs a separate MQTT client against a local broker so a test can see what was really published.
 * The constructor sets credentials and TLS, registers callbacks and starts a connect. Each
 * successful connect subscribes every configured topic at QoS 1. Each subscribe acknowledgement
 * raises a counter, and each delivered message is appended to a record list. Nothing runs in the
 * background: the network loop is pumped only inside the private wait, which ready, wait_for and
 * wait_for_topic call. Messages therefore arrive only while a test waits in one of them, and ready
 * should be called before publishing so the subscriptions are in place.
 */
#pragma once

#include <QCoreApplication>

#include <mosquitto.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hxt::test {

// One delivered message: its topic, its payload bytes as they arrived, and the broker's retain
// flag.
struct Received {
  std::string topic;
  std::string payload;
  bool retained = false;
};

struct SubscriberOptions {
  SubscriberOptions(int port_, std::vector<std::string> topics_)
      : port(port_), topics(std::move(topics_)) {}
  int port = 0;
  std::vector<std::string> topics;
  std::string client_id;  // with clean = false: a session the broker keeps
  bool clean = true;
  std::string ca_file;  // set: TLS to localhost
  std::string user;
  std::string password;
};

// An independent client that records what the broker delivers. It runs on the test's thread,
// driven while the test waits, so it needs no lock; it reconnects by itself.
class TestSubscriber {
 public:
  explicit TestSubscriber(SubscriberOptions options) : options_(std::move(options)) {
    mosquitto_lib_init();
    // An empty client_id passes null so that the library generates an id; libmosquitto refuses a
    // null id with clean false, so a kept session needs a client_id. The last argument, this,
    // comes back as self in every callback.
    mosq_ = mosquitto_new(options_.client_id.empty() ? nullptr : options_.client_id.c_str(),
                          options_.clean, this);
    if (!options_.user.empty()) {
      mosquitto_username_pw_set(mosq_, options_.user.c_str(), options_.password.c_str());
    }
    if (!options_.ca_file.empty()) {
      mosquitto_tls_set(mosq_, options_.ca_file.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    // Subscribing on each connect, not once, means a reconnect made by wait subscribes every topic
    // again. A refused connection (rc not zero) subscribes nothing.
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
      auto* s = static_cast<TestSubscriber*>(self);
      if (rc != 0) return;
      for (const auto& topic : s->options_.topics) {
        mosquitto_subscribe(m, nullptr, topic.c_str(), 1);
      }
    });
    // One acknowledgement per subscribe call. After a reconnect the count keeps growing past the
    // number of topics, which is why ready compares with >= and not ==.
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      auto* s = static_cast<TestSubscriber*>(self);
      ++s->subscribed_;
    });
    // The payload is copied with its explicit length, so bytes after an embedded zero are kept and
    // no terminator is needed.
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* s = static_cast<TestSubscriber*>(self);
      s->received_.push_back({m->topic,
                              std::string(static_cast<const char*>(m->payload),
                                          static_cast<std::size_t>(m->payloadlen)),
                              m->retain});
    });
    // This only starts the connection (30 is the keepalive in seconds). The acknowledgement and
    // the subscriptions are handled later, inside wait's loop calls.
    connected_ = mosquitto_connect(mosq_, "localhost", options_.port, 30) == MOSQ_ERR_SUCCESS;
  }

  ~TestSubscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_destroy(mosq_);
  }

  // True once every topic is subscribed.
  bool ready(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    // If the constructor's connect call failed, this returns false at once without waiting.
    // Otherwise it loops until every topic is acknowledged or the timeout passes.
    return connected_ && wait([this] { return subscribed_ >= options_.topics.size(); }, timeout);
  }

  // The first message from index from on that matches; the Qt events of the test thread are
  // served meanwhile, so the objects under test keep working.
  std::optional<Received> wait_for(const std::function<bool(const Received&)>& match,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                   std::size_t from = 0) {
    std::optional<Received> found;
    wait(
        [&] {
          // The whole list from index from on is rescanned on every turn. To ignore earlier
          // traffic, pass the size of received() taken before the action under test as from. On
          // timeout, found stays empty.
          for (std::size_t i = from; i < received_.size(); ++i) {
            if (match(received_[i])) {
              found = received_[i];
              return true;
            }
          }
          return false;
        },
        timeout);
    return found;
  }

  std::optional<Received> wait_for_topic(
      const std::string& topic, std::chrono::milliseconds timeout = std::chrono::seconds(10),
      std::size_t from = 0) {
    // Exact string equality on the topic each message carries; no wildcard matching is done here.
    return wait_for([&](const Received& r) { return r.topic == topic; }, timeout, from);
  }

  // Returns a copy, so a list already taken does not change with later deliveries.
  std::vector<Received> received() { return received_; }

  std::vector<Received> on_topic(const std::string& topic) {
    std::vector<Received> out;
    for (auto& r : received()) {
      if (r.topic == topic) out.push_back(r);
    }
    return out;
  }

 private:
  // done is checked before the deadline, so a zero timeout still reports a condition that already
  // holds. Each turn serves Qt events, then runs the network for at most 5 ms. Any loop error
  // pauses 50 ms and tries a reconnect; its result is ignored, and a failure simply shows again on
  // the next turn.
  template <typename Predicate>
  bool wait(Predicate done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      QCoreApplication::processEvents();
      if (mosquitto_loop(mosq_, 5, 1) != MOSQ_ERR_SUCCESS) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mosquitto_reconnect(mosq_);
      }
    }
  }

  SubscriberOptions options_;
  mosquitto* mosq_ = nullptr;
  bool connected_ = false;
  // Counts acknowledgements received, not distinct topics.
  std::size_t subscribed_ = 0;
  std::vector<Received> received_;
};

}  // namespace hxt::test
