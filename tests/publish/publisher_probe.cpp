// A monitor's publisher in a process of its own, so that a test can kill it without warning:
// connects to the broker on the port given, says "connected" on standard output and publishes a
// state every 50 ms until it is killed.
#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <cstdio>

#include "publish/publisher.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PORT TOPIC_PREFIX\n", argv[0]);
    return 2;
  }
  hxt::MqttOptions options;
  options.endpoint = {false, "127.0.0.1", std::atoi(argv[1])};
  options.topic_prefix = argv[2];
  hxt::Publisher publisher(options);
  QObject::connect(&publisher, &hxt::Publisher::connected, [] {
    std::puts("connected");
    std::fflush(stdout);
  });
  std::array<uint8_t, hxt::packet_size> packet{};
  packet[23] = 0x05;
  int32_t count = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    packet[5] = static_cast<uint8_t>(++count);
    publisher.publish_state(packet, count, hxt::WorkingSettings{});
  });
  timer.start(50);
  if (!publisher.start()) return 1;
  return app.exec();
}
