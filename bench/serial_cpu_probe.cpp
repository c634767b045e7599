// What receiving the relay's stream costs the program: a port and a 24-byte packet assembler,
// set up as the main window sets up ComPort1 and ComDataPacket1, count the packets that
// arrive on the given port for a while. Prints the process's CPU time (user + system, all
// threads, the port's watcher included) per second of wall time, as a percentage of one core.
//
// Usage: serial_cpu_probe PORT [SECONDS]   (SECONDS defaults to 20)

#include <sys/resource.h>

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "link/com_data_packet.h"
#include "link/com_link.h"
#include "link/com_port.h"
#include "link/status_record.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PORT [SECONDS]\n", argv[0]);
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
  if (!(seconds > 0)) {
    std::fprintf(stderr, "SECONDS must be above 0\n");
    return 2;
  }

  // How many reads the stream took, to tell the cost per wake-up from the cost per byte.
  // Declared before the port, which must not outlive a link it holds.
  hxt::TComLink chunk_counter;
  int64_t chunks = 0;
  chunk_counter.OnRxBuf = [&](const char*, int) { ++chunks; };

  hxt::TComPort port;
  port.SetPort(QString::fromLocal8Bit(argv[1]));
  port.SetBaudRate(hxt::br38400);
  port.Buffer().SetInputSize(2 * hxt::packet_size);
  port.FlowControl().SetControlDTR(hxt::dtrEnable);
  port.FlowControl().SetControlRTS(hxt::rtsEnable);

  hxt::TComDataPacket assembler;
  assembler.SetSize(hxt::packet_size);
  assembler.SetMaxBufferSize(1028);
  assembler.SetComPort(&port);
  int64_t packets = 0;
  int64_t bytes = 0;
  assembler.SetOnPacket([&](hxt::TComDataPacket&, const std::string& packet) {
    ++packets;
    bytes += static_cast<int64_t>(packet.size());
  });

  port.RegisterLink(&chunk_counter);

  try {
    port.Open();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot open %s: %s\n", argv[1], e.what());
    return 1;
  }

  const double cpu_before = cpu_seconds();
  const auto wall_before = std::chrono::steady_clock::now();
  QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
  app.exec();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  const double cpu = cpu_seconds() - cpu_before;
  port.Close();

  std::printf(
      "seconds=%.2f cpu_seconds=%.4f cpu_percent=%.3f packets_received=%lld "
      "packets_per_second=%.1f reads=%lld bytes_per_read=%.1f\n",
      wall, cpu, 100.0 * cpu / wall, static_cast<long long>(packets), packets / wall,
      static_cast<long long>(chunks), chunks > 0 ? static_cast<double>(bytes) / chunks : 0.0);
  return 0;
}
