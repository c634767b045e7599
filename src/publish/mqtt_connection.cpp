/*
 * Runs one MQTT client on its own thread. A poll loop drives libmosquitto over its socket and over
 * an eventfd that callers write to wake it, and it reconnects with doubling delays until stopped.
 * Callers post messages into shared containers under a mutex, and the thread hands them over only
 * after the broker has accepted the connection. Handlers run behind a gate that stop() closes, so
 * none runs after stop() returns. The MqttConnection and the thread share the Core, so the Core
 * outlives a detached thread.
 */
#include "publish/mqtt_connection.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace hxt {
namespace {

using Clock = std::chrono::steady_clock;

// mosquitto_lib_init runs once per process, however many connections start.
void init_library() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// For MOSQ_ERR_ERRNO the cause lies in errno, which the caller must save right after the failing
// call.
std::string error_text(int rc, int saved_errno) {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(saved_errno);
  if (rc == MOSQ_ERR_CONN_LOST) return "connection lost";
  return mosquitto_strerror(rc);
}

}  // namespace

// Holds everything the connection thread touches; both the MqttConnection and the thread hold it
// through shared_ptr.
struct MqttConnection::Core {
  Core(MqttOptions o, Session s, Handlers h) : options(std::move(o)), session(std::move(s)) {
    gate.handlers = std::move(h);
  }
  ~Core() {
    // This runs when the last holder lets go, which may be a detached thread after the
    // MqttConnection is gone.
    if (mosq) mosquitto_destroy(mosq);
    if (wake_fd >= 0) ::close(wake_fd);
    if (done_fd >= 0) ::close(done_fd);
  }

  const MqttOptions options;
  const Session session;
  mosquitto* mosq = nullptr;
  int wake_fd = -1;  // written by the callers: something to send, or stop
  int done_fd = -1;  // written by the thread as it ends

  // Shared with the callers' thread, under its mutex.
  struct Shared {
    std::mutex mutex;
    // Set by stop() and checked by every loop and wait on the thread.
    bool stopping = false;
    // Set by the thread as its last step before it writes done_fd; stop() joins only when this is
    // true.
    bool finished = false;
    // Latest state per topic: a newer post to the same topic replaces the older one, so only the
    // last value is sent.
    std::map<std::string, OutgoingMessage> latest;
    // Events kept in order and capped at event_queue_limit by dropping the oldest.
    std::deque<OutgoingMessage> queue;
    // Events dropped since the last drain, reported together through the dropped handler.
    uint64_t dropped = 0;
  };
  // Handlers run under their own lock, so that stop() can switch them off for good.
  struct HandlerGate {
    std::mutex mutex;
    Handlers handlers;
    // Cleared by stop(); once it is false, no handler is called again.
    bool on = true;
  };
  // The connection thread's own.
  struct Connection {
    bool accepted = false;           // CONNACK with success
    std::string refused;             // CONNACK with a refusal
    // The message id libmosquitto assigns to the offline publish; on_publish matches it against
    // each PUBACK.
    int offline_mid = -1;            // the "offline" status at stop
    bool offline_delivered = false;  // its PUBACK came
  };

  Shared shared;
  HandlerGate gate;
  Connection connection;

  bool stop_requested() {
    std::lock_guard lock(shared.mutex);
    return shared.stopping;
  }

  void wake() {
    const uint64_t one = 1;
    // Adds one to the eventfd counter, which keeps it readable until the thread reads it.
    [[maybe_unused]] const auto n = ::write(wake_fd, &one, sizeof one);
  }

  template <typename F>
  void call(F&& f) {
    std::lock_guard lock(gate.mutex);
    // stop() takes this same lock to clear on, so a handler that is running finishes before stop()
    // returns.
    if (gate.on) f(gate.handlers);
  }

  // Waits for a stop at most ms; true when stopping. Polls the wake-up descriptor rather than
  // a condition variable, so the wait follows the monotonic clock.
  bool wait_for_stop(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (stop_requested()) return true;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{wake_fd, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left)) > 0) {
        uint64_t count = 0;
        // Reading clears the eventfd counter so the next poll blocks again. A wake also comes for
        // posted messages, so the loop rechecks stopping.
        [[maybe_unused]] const auto n = ::read(wake_fd, &count, sizeof count);
      }
    }
  }

  // Hands what waits to libmosquitto; messages it refuses go back for the next connection.
  void drain() {
    std::map<std::string, OutgoingMessage> states;
    std::deque<OutgoingMessage> events;
    uint64_t lost = 0;
    {
      std::lock_guard lock(shared.mutex);
      // The containers are swapped out under the lock, so publishing runs without holding it and
      // later posts go to fresh containers.
      states.swap(shared.latest);
      events.swap(shared.queue);
      lost = std::exchange(shared.dropped, 0);
    }
    std::deque<OutgoingMessage> unsent;
    // States go out first, in topic order, and then the events.
    for (auto& [topic, m] : states) {
      mosquitto_publish(mosq, nullptr, m.topic.c_str(), static_cast<int>(m.payload.size()),
                        m.payload.data(), m.qos, m.retain);
    }
    for (auto& m : events) {
      const int rc =
          mosquitto_publish(mosq, nullptr, m.topic.c_str(), static_cast<int>(m.payload.size()),
                            m.payload.data(), m.qos, m.retain);
      // Only events refused for lack of a connection are kept; any other result drops the message.
      if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST) unsent.push_back(std::move(m));
    }
    if (!unsent.empty()) {
      std::lock_guard lock(shared.mutex);
      // Put back at the front, ahead of events posted during the drain, so order holds; then the
      // oldest over the limit are dropped. With a limit of 100, 30 unsent plus 80 new events drop
      // 10.
      shared.queue.insert(shared.queue.begin(), std::make_move_iterator(unsent.begin()),
                          std::make_move_iterator(unsent.end()));
      while (shared.queue.size() > options.event_queue_limit) {
        shared.queue.pop_front();
        ++lost;
      }
    }
    if (lost > 0) {
      call([lost](Handlers& h) {
        if (h.dropped) h.dropped(lost);
      });
    }
  }

  // Runs one connection until it ends; returns the reason, or an empty string at a stop.
  std::string run_session() {
    // Reset for each session, so a refusal or acceptance from an earlier connection cannot carry
    // over.
    connection.accepted = false;
    connection.refused.clear();
    for (;;) {
      if (stop_requested()) {
        finish_session();
        return {};
      }
      // Queued messages stay queued until the broker has accepted the connection.
      if (connection.accepted) drain();
      pollfd fds[2] = {
          {mosquitto_socket(mosq),
           static_cast<short>(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0)), 0},
          {wake_fd, POLLIN, 0},
      };
      // The one-second timeout lets loop_misc keep the keepalive going when nothing arrives; an
      // interrupted poll is not treated as an error.
      if (::poll(fds, 2, 1000) < 0 && errno != EINTR) return std::strerror(errno);
      if (fds[1].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read(wake_fd, &count, sizeof count);
      }
      // Read, then write if bytes are pending, then the misc step; the first failure skips the
      // rest.
      int rc = mosquitto_loop_read(mosq, 1);
      if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq)) rc = mosquitto_loop_write(mosq, 1);
      if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq);
      // A refusal recorded by on_connect during the read ends the session with the broker's
      // reason, before rc is looked at.
      if (!connection.refused.empty()) return connection.refused;
      if (rc != MOSQ_ERR_SUCCESS) return error_text(rc, errno);
    }
  }

  // A clean stop: what is queued, then "offline", then DISCONNECT once the broker has them.
  void finish_session() {
    // Before acceptance there is nothing to flush and no online status to replace.
    if (connection.accepted) {
      drain();
      if (!session.status_topic.empty()) {
        connection.offline_delivered = false;
        // Published retained at QoS 1 so the broker answers with a PUBACK, and the loop waits for
        // that until drain_limit; 7 is the length of "offline".
        mosquitto_publish(mosq, &connection.offline_mid, session.status_topic.c_str(), 7, "offline",
                          1, true);
        const auto deadline = Clock::now() + drain_limit;
        while (!connection.offline_delivered && Clock::now() < deadline) {
          if (!pump(deadline)) break;
        }
      }
    }
    // A clean DISCONNECT keeps the broker from publishing the will, which is why offline was sent
    // above. The DISCONNECT is sent even when offline went unconfirmed, and it gets up to 500 ms
    // to be written out.
    mosquitto_disconnect(mosq);
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (mosquitto_socket(mosq) >= 0 && mosquitto_want_write(mosq) && Clock::now() < deadline) {
      if (!pump(deadline)) break;
    }
  }

  // One poll round for the stop; false once the connection is gone.
  bool pump(Clock::time_point deadline) {
    const int socket = mosquitto_socket(mosq);
    // A negative socket means libmosquitto has closed the connection.
    if (socket < 0) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd fd{socket, static_cast<short>(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0)), 0};
    ::poll(&fd, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    int rc = mosquitto_loop_read(mosq, 1);
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq)) rc = mosquitto_loop_write(mosq, 1);
    return rc == MOSQ_ERR_SUCCESS;
  }

  void run() {
    // The delay starts at the minimum, doubles after each wait up to the maximum, and goes back to
    // the minimum after a session the broker accepted. With 1000 and 8000, repeated failures wait
    // 1000, 2000, 4000, 8000, 8000.
    int delay = options.reconnect_min_ms;
    while (!stop_requested()) {
      std::string reason;
      // errno is cleared so that saved_errno reflects only this connect.
      errno = 0;
      const int rc = mosquitto_connect(mosq, options.endpoint.host.c_str(), options.endpoint.port,
                                       options.keepalive_s);
      const int saved_errno = errno;
      bool was_connected = false;
      if (rc == MOSQ_ERR_SUCCESS) {
        reason = run_session();
        // A stop leaves the loop without calling the disconnected handler.
        if (stop_requested()) break;
        was_connected = connection.accepted;
        // The socket is closed whatever ended the session, so the next connect starts fresh.
        mosquitto_disconnect(mosq);
        if (was_connected) delay = options.reconnect_min_ms;
      } else {
        reason = error_text(rc, saved_errno);
      }
      // The disconnected handler is given the delay that is about to be waited.
      call([&](Handlers& h) {
        if (h.disconnected) h.disconnected(reason, was_connected, delay);
      });
      if (wait_for_stop(delay)) break;
      delay = std::min(delay * 2, options.reconnect_max_ms);
    }
    {
      std::lock_guard lock(shared.mutex);
      // finished is set before done_fd is written, so a stop() woken by done_fd sees it.
      shared.finished = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(done_fd, &one, sizeof one);
  }

  bool has_finished() {
    std::lock_guard lock(shared.mutex);
    return shared.finished;
  }

  // libmosquitto's callbacks, on the connection thread.
  static void on_connect(mosquitto*, void* self, int rc) {
    auto* core = static_cast<Core*>(self);
    if (rc != 0) {
      // A nonzero rc is the broker's refusal; run_session returns this text after the read.
      core->connection.refused = mosquitto_connack_string(rc);
      return;
    }
    core->connection.accepted = true;
    // mosquitto_new asked for a clean session, so subscriptions are renewed on every accepted
    // connect.
    for (const auto& topic : core->session.subscriptions) {
      mosquitto_subscribe(core->mosq, nullptr, topic.c_str(), core->session.subscription_qos);
    }
    if (!core->session.status_topic.empty()) {
      // The retained online replaces the will's retained offline; 6 is the length of "online".
      mosquitto_publish(core->mosq, nullptr, core->session.status_topic.c_str(), 6, "online", 1,
                        true);
    }
    core->call([](Handlers& h) {
      if (h.connected) h.connected();
    });
  }

  static void on_publish(mosquitto*, void* self, int mid) {
    auto* core = static_cast<Core*>(self);
    // Only the PUBACK of the offline message is looked for; other message ids are ignored.
    if (mid == core->connection.offline_mid) core->connection.offline_delivered = true;
  }

  static void on_message(mosquitto*, void* self, const mosquitto_message* m) {
    auto* core = static_cast<Core*>(self);
    // The topic and payload are copied before the handler runs; a negative payload length gives an
    // empty payload.
    std::string topic = m->topic ? m->topic : "";
    std::string payload(static_cast<const char*>(m->payload),
                        static_cast<std::size_t>(std::max(0, m->payloadlen)));
    const bool retained = m->retain;
    core->call([&](Handlers& h) {
      if (h.message) h.message(topic, payload, retained);
    });
  }

  // stop() writes this under the shared mutex before it sets stopping, and the thread reads it
  // only after it has seen stopping.
  std::chrono::milliseconds drain_limit{2000};
};

MqttConnection::MqttConnection(MqttOptions options, Session session, Handlers handlers)
    : core_(std::make_shared<Core>(std::move(options), std::move(session), std::move(handlers))) {}

MqttConnection::~MqttConnection() {
  stop();
}

std::string MqttConnection::start() {
  Core& c = *core_;
  // Once a client exists, start() returns success without doing anything.
  if (c.mosq) return {};
  init_library();
  // Non-blocking descriptors, so a read of an empty counter returns at once instead of hanging the
  // thread.
  c.wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  c.done_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (c.wake_fd < 0 || c.done_fd < 0) return std::string("MQTT: ") + std::strerror(errno);
  const MqttOptions& o = c.options;
  // An empty id lets libmosquitto choose one. A clean session is requested, and the Core is passed
  // as the callbacks' user data.
  c.mosq = mosquitto_new(o.client_id.empty() ? nullptr : o.client_id.c_str(), true, &c);
  if (!c.mosq) return std::string("MQTT: cannot create a client: ") + std::strerror(errno);
  mosquitto_int_option(c.mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  const auto fail = [](std::string_view what, int rc) {
    return "MQTT: " + std::string(what) + ": " + error_text(rc, errno);
  };
  if (o.credentials) {
    const int rc = mosquitto_username_pw_set(c.mosq, o.credentials->user.c_str(),
                                             o.credentials->password.c_str());
    if (rc != MOSQ_ERR_SUCCESS) return fail("credentials", rc);
  }
  if (o.endpoint.tls) {
    // Without a CA file, certificates come from a system directory.
    const int rc =
        o.ca_file.empty()
            ? mosquitto_tls_set(c.mosq, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
            : mosquitto_tls_set(c.mosq, o.ca_file.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) return fail("TLS with CA file " + o.ca_file, rc);
  }
  if (!c.session.status_topic.empty()) {
    // The broker publishes this retained offline if the connection drops without a DISCONNECT.
    const int rc =
        mosquitto_will_set(c.mosq, c.session.status_topic.c_str(), 7, "offline", 1, true);
    if (rc != MOSQ_ERR_SUCCESS) return fail("last will on " + c.session.status_topic, rc);
  }
  mosquitto_connect_callback_set(c.mosq, &Core::on_connect);
  mosquitto_publish_callback_set(c.mosq, &Core::on_publish);
  mosquitto_message_callback_set(c.mosq, &Core::on_message);
  // The thread holds its own shared_ptr to the Core, so the Core outlives this object if the
  // thread is detached.
  thread_ = std::thread([core = core_] { core->run(); });
  return {};
}

void MqttConnection::stop(std::chrono::milliseconds drain) {
  Core& c = *core_;
  if (!thread_.joinable()) return;  // never started, or stopped already
  {
    std::lock_guard lock(c.shared.mutex);
    // Only the first stop() sets the drain limit.
    if (!c.shared.stopping) {
      c.drain_limit = drain;
      c.shared.stopping = true;
    }
  }
  c.wake();
  // A connect hanging on an unreachable host may outlast this wait; the thread then ends by
  // itself later, holding its own reference to the client, and calls no handler.
  const auto deadline = Clock::now() + drain + std::chrono::seconds(3);
  while (!c.has_finished()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // done_fd becomes readable when the thread ends; polling it instead of joining keeps the wait
    // bounded by the deadline.
    pollfd fd{c.done_fd, POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left));
  }
  {
    std::lock_guard lock(c.gate.mutex);
    // Closing the gate waits out any handler that is running and blocks all later ones, even from
    // a thread that goes on running.
    c.gate.on = false;
  }
  // Only a finished thread is joined; otherwise it is detached, and its own Core reference keeps
  // its data alive.
  if (c.has_finished()) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void MqttConnection::post_latest(OutgoingMessage message) {
  Core& c = *core_;
  {
    std::lock_guard lock(c.shared.mutex);
    // The topic is copied because the message is moved into the map in the same call.
    std::string topic = message.topic;
    c.shared.latest.insert_or_assign(std::move(topic), std::move(message));
  }
  // Before start() there is no eventfd, and the message simply waits for the thread.
  if (c.wake_fd >= 0) c.wake();
}

void MqttConnection::post(OutgoingMessage message) {
  Core& c = *core_;
  {
    std::lock_guard lock(c.shared.mutex);
    c.shared.queue.push_back(std::move(message));
    // The oldest events are dropped first, and the next drain reports how many.
    while (c.shared.queue.size() > c.options.event_queue_limit) {
      c.shared.queue.pop_front();
      ++c.shared.dropped;
    }
  }
  if (c.wake_fd >= 0) c.wake();
}

}  // namespace hxt
