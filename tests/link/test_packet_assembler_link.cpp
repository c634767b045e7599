// The packet assembler attached to a real, open serial port: what the port reads from a
// pseudo-terminal reaches AppendReceived whole, in order and on the user-interface thread.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <string>
#include <vector>

#include "link/com_data_packet.h"
#include "link/com_port.h"
#include "serial_test_support.h"

namespace hxt {
namespace {

using test::PtyPair;
using test::spin_until;

struct AttachedAssembler {
  explicit AttachedAssembler(int32_t size) {
    port.SetPort(QString::fromStdString(pty.path()));
    port.SetBaudRate(br38400);
    assembler.SetSize(size);
    assembler.SetComPort(&port);
    assembler.SetOnPacket([this](TComDataPacket&, const std::string& packet) {
      packets.push_back(packet);
      threads.push_back(QThread::currentThread());
    });
    port.Open();
  }

  std::string received() const {
    std::string all;
    for (const std::string& p : packets) all += p;
    return all;
  }

  PtyPair pty;
  TComPort port;
  TComDataPacket assembler;  // detaches before the port goes
  std::vector<std::string> packets;
  std::vector<QThread*> threads;
};

std::string all_byte_values() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(PacketAssemblerLink, EveryChunkTheLinkReadsArrivesAsWrittenOnTheUserInterfaceThread) {
  AttachedAssembler a(0);  // no end rule: each chunk is handed on as read
  const std::string bytes = all_byte_values();
  a.pty.write(bytes.substr(0, 100));
  ASSERT_TRUE(spin_until([&] { return a.received().size() == 100; }));
  a.pty.write(bytes.substr(100));
  ASSERT_TRUE(spin_until([&] { return a.received().size() == bytes.size(); }));

  EXPECT_EQ(a.received(), bytes);
  EXPECT_GE(a.packets.size(), 2u);
  for (QThread* t : a.threads) EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

TEST(PacketAssemblerLink, SizedPacketsComeOutOfTheByteStreamExactly) {
  AttachedAssembler a(24);
  const std::string bytes = all_byte_values().substr(0, 24 * 3 + 5);
  a.pty.write(bytes.substr(0, 30));
  a.pty.write(bytes.substr(30));
  ASSERT_TRUE(
      spin_until([&] { return a.packets.size() == 3 && a.assembler.Buffer().size() == 5; }));

  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.packets[i], bytes.substr(24 * i, 24)) << i;
  EXPECT_EQ(a.assembler.Buffer(), bytes.substr(72));
  EXPECT_EQ(a.port.QueuedInputCount(), 0);
}

}  // namespace
}  // namespace hxt
