// The cost MQTT publishing adds to each accepted packet on the packet path: building the JSON
// state message, and handing it to the publisher (decode and convert on the publisher's copy of
// the record, build, queue for the connection thread), with the broker down and with a real
// Mosquitto broker receiving every message.
#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "publish/publisher.h"
#include "publish/state_message.h"

namespace {

using Packet = std::array<uint8_t, hxt::packet_size>;

// One fixed packet, used by both benchmarks, so every iteration builds and publishes the same
// content and only the sequence number changes.
Packet sample_packet() {
  return {0x0A, 0x04, 0x02, 0xFF, 0x38, 40, 50, 0x00, 0x64, 0x41, 0x80, 7,
          1,    2,    3,    4,    5,    6,  8,  0x04, 0x77, 0x40, 0x20, 0x05};
}

// Both benchmarks use these settings, so the message built alone and the one handed to the
// publisher come from the same conversion.
hxt::WorkingSettings configured() {
  hxt::WorkingSettings settings;
  settings.ct_selected = true;
  settings.ct_series = 1;
  settings.voltage_selected = true;
  settings.voltage = 7;
  return settings;
}

// Binding to port 0 on loopback (the zeroed sockaddr leaves sin_port 0) makes the kernel choose an
// unused port, which getsockname reads back before the socket is closed.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Building the message alone, from a decoded and converted record.
void BM_BuildStateMessage(benchmark::State& state) {
  const Packet packet = sample_packet();
  hxt::StatusRecord record;
  hxt::prepare_record(packet, record, configured());
  const hxt::StateTexts texts{hxt::unit_text(record), true, true};
  const hxt::MessageTime time = hxt::local_message_time(std::chrono::system_clock::now());
  std::string out;
  // This first build is outside the count and the timed loop, so it grows out's capacity and the
  // loop measures building into a reused string.
  hxt::build_state_message(out, record, packet, 1, texts, time);
  const long before = allocation_count();
  int32_t count = 0;
  for (auto _ : state) {
    hxt::build_state_message(out, record, packet, ++count, texts, time);
    benchmark::DoNotOptimize(out.data());
  }
  // The allocation difference is spread over the iterations: for example, 2000 iterations with 0
  // new calls give 0, and 2000 with 4000 calls give 2.
  state.counters["allocs_per_packet"] =
      static_cast<double>(allocation_count() - before) / static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_BuildStateMessage);

// What the packet handler pays per packet: Publisher::publish_state.
void publish_loop(benchmark::State& state, int port) {
  hxt::MqttOptions options;
  options.endpoint = {false, "127.0.0.1", port};
  options.topic_prefix = "bench/host/ttyS0";
  hxt::Publisher publisher(options);
  publisher.start();
  // With broker_up set, the loop waits up to 3 s for the connection, pumping Qt events because no
  // exec() loop runs here; with broker_up 0 it is skipped and publishing runs while connecting
  // fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (state.range(0) == 1 && !publisher.is_connected() &&
         std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (state.range(0) == 1 && !publisher.is_connected()) {
    state.SkipWithError("no broker");
    return;
  }
  const Packet packet = sample_packet();
  const hxt::WorkingSettings settings = configured();
  int32_t count = 0;
  for (auto _ : state) {
    publisher.publish_state(packet, ++count, settings);
  }
  publisher.stop();
}

void BM_PublishState(benchmark::State& state) {
  // These are static, so one broker and one config file serve every run of the Arg(1) case and the
  // exit handler can reach them without captures.
  static int broker_port = 0;
  static pid_t broker = 0;
  static std::string conf;
  if (state.range(0) == 0) {
    publish_loop(state, free_port());  // nothing listens: the connection is in its back-off
    return;
  }
  if (broker == 0) {
    broker_port = free_port();
    // Putting the pid in the file name keeps runs started at the same time from sharing a config.
    conf = "/tmp/hxt-bench-mosquitto-" + std::to_string(::getpid()) + ".conf";
    std::ofstream(conf) << "log_dest none\nlistener " << broker_port
                        << " 127.0.0.1\nallow_anonymous true\n";
    broker = ::fork();
    if (broker == 0) {
      ::execl("/usr/sbin/mosquitto", "mosquitto", "-c", conf.c_str(), nullptr);
      ::_exit(127);
    }
    // The fixed wait gives the broker time to listen; publish_loop still waits up to 3 s for the
    // connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::atexit([] {
      ::kill(broker, SIGTERM);
      ::waitpid(broker, nullptr, 0);
      ::unlink(conf.c_str());
    });
  }
  publish_loop(state, broker_port);
}
BENCHMARK(BM_PublishState)->Arg(0)->Arg(1)->ArgName("broker_up");

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before any benchmark runs, because publish_loop processes Qt
  // events.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
