/*
 * Tests the packet assembler TComDataPacket by feeding it byte chunks and recording what its
 * packet and discard handlers receive. Packets are cut by a fixed size, by start and stop strings,
 * or by custom start and stop handlers; with no end rule each chunk passes through whole. Changing
 * Size, StartString, StopString or CaseInsensitive discards the buffered bytes unless loading.
 * Bytes before a found start are discarded at once, while a buffer with no start found is
 * discarded whole when it reaches MaxBufferSize. The last tests attach the assembler to a small
 * link host that registers it, feeds it chunks and tells it when the host is destroyed.
 */
#include "link/com_data_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace hxt {
namespace {

using namespace std::string_literals;

// n bytes counting up from first, wrapping at 256, so every cut shows in the values.
std::string counting(std::size_t n, int first = 0) {
  // Each byte is (first + i) masked to 8 bits, so counting(3, 255) gives 0xFF, 0x00, 0x01; a
  // packet or remainder can then be checked against the stream offset where it should begin.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((first + static_cast<int>(i)) & 0xFF);
  return s;
}

// Records what an assembler hands out, and checks it names itself as the sender.
struct Capture {
  std::vector<std::string> packets;
  std::vector<std::string> discards;

  // Installs both handlers; a test that later calls SetOnPacket replaces the packet recorder but
  // keeps the discard recorder.
  explicit Capture(TComDataPacket& assembler) {
    assembler.SetOnPacket([this, &assembler](TComDataPacket& sender, const std::string& packet) {
      EXPECT_EQ(&sender, &assembler);
      packets.push_back(packet);
    });
    assembler.SetOnDiscard([this, &assembler](TComDataPacket& sender, const std::string& bytes) {
      EXPECT_EQ(&sender, &assembler);
      discards.push_back(bytes);
    });
  }
};

// A size of 0 means no size rule, and empty strings mean no start or stop string.
TEST(ComDataPacket, StartsWithTheComponentDefaults) {
  TComDataPacket p;
  EXPECT_EQ(p.ComPort(), nullptr);
  EXPECT_EQ(p.StartString(), "");
  EXPECT_EQ(p.StopString(), "");
  EXPECT_EQ(p.Size(), 0);
  EXPECT_EQ(p.MaxBufferSize(), 1024);
  EXPECT_FALSE(p.CaseInsensitive());
  EXPECT_FALSE(p.IncludeStrings());
  EXPECT_FALSE(p.OnPacket());
  EXPECT_FALSE(p.OnDiscard());
  EXPECT_FALSE(p.OnCustomStart());
  EXPECT_FALSE(p.OnCustomStop());
  EXPECT_TRUE(p.Buffer().empty());
  EXPECT_FALSE(p.InPacket());
}

TEST(ComDataPacket, SizeRuleCutsPacketsFromTheFrontOfTheStream) {
  struct Case {
    int32_t size;
    std::vector<std::size_t> chunks;
    std::vector<std::size_t> packets_after_each_chunk;
    std::size_t kept;
  };
  // Each row gives the packet size, the chunk lengths, the packets delivered after each chunk and
  // the bytes left buffered. For {24, {1, 70, 1}}: after 71 bytes two packets (48 bytes) are out
  // and 23 wait; the last byte completes the third packet and leaves nothing.
  const Case cases[] = {
      {24, {50}, {2}, 2},       {24, {10, 10, 10}, {0, 0, 1}, 6}, {24, {24}, {1}, 0},
      {24, {23, 1}, {0, 1}, 0}, {24, {1, 70, 1}, {0, 2, 3}, 0},   {1024, {600, 500}, {0, 1}, 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", " + std::to_string(c.chunks.size()) +
                 " chunks starting with " + std::to_string(c.chunks[0]));
    TComDataPacket p;
    // Set above the largest size used, 1024, so that only the size rule decides what stays
    // buffered.
    p.SetMaxBufferSize(1028);
    p.SetSize(c.size);
    Capture got(p);
    std::size_t sent = 0;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      // Each chunk continues the count where the previous one stopped, so the whole stream equals
      // counting(total).
      p.AppendReceived(counting(c.chunks[i], static_cast<int>(sent)));
      sent += c.chunks[i];
      EXPECT_EQ(got.packets.size(), c.packets_after_each_chunk[i]) << "after chunk " << i;
    }
    for (std::size_t k = 0; k < got.packets.size(); ++k) {
      // Packet k must be bytes k*size to (k+1)*size-1 of the stream: nothing skipped and nothing
      // repeated.
      EXPECT_EQ(got.packets[k], counting(c.size, static_cast<int>(k * c.size))) << "packet " << k;
    }
    // The remainder is the stream's last kept bytes; for {24, {50}} those are bytes 48 and 49.
    EXPECT_EQ(p.Buffer(), counting(c.kept, static_cast<int>(sent - c.kept)));
    EXPECT_TRUE(got.discards.empty());
  }
}

TEST(ComDataPacket, ChangingSizeDiscardsBufferedBytesAndTheNextByteStartsAPacket) {
  TComDataPacket p;
  p.SetSize(24);
  Capture got(p);
  p.AppendReceived(counting(10, 100));

  // Setting the size it already has is not a change and keeps the 10 bytes.
  p.SetSize(24);
  EXPECT_EQ(p.Buffer(), counting(10, 100));
  EXPECT_TRUE(got.discards.empty());

  // A different size hands the 10 buffered bytes to the discard handler and empties the buffer.
  p.SetSize(1024);
  ASSERT_EQ(got.discards.size(), 1u);
  EXPECT_EQ(got.discards[0], counting(10, 100));
  EXPECT_TRUE(p.Buffer().empty());

  p.SetSize(24);  // nothing buffered: nothing to discard
  EXPECT_EQ(got.discards.size(), 1u);
  // 30 bytes counting from 200: the packet is their first 24, wrapping past 255, so the packet
  // began with the first byte appended after the change.
  p.AppendReceived(counting(30, 200));
  ASSERT_EQ(got.packets.size(), 1u);
  EXPECT_EQ(got.packets[0], counting(24, 200));
}

// Without an OnDiscard handler the change still drops the buffer and leaves the assembler outside
// a packet.
TEST(ComDataPacket, ChangingSizeWithoutDiscardHandlerStillEmptiesTheBuffer) {
  TComDataPacket p;
  p.SetSize(24);
  p.AppendReceived(counting(10));
  p.SetSize(1024);
  EXPECT_TRUE(p.Buffer().empty());
  EXPECT_FALSE(p.InPacket());
}

TEST(ComDataPacket, WhichSettingsDiscardTheBuffer) {
  struct Case {
    const char* name;
    std::function<void(TComDataPacket&)> change;
    bool discards;
  };
  // The StopString row needs the s suffix: "\0"s is one zero byte and so differs from the empty
  // default, while a plain "\0" would be read as an empty C string.
  const Case cases[] = {
      {"Size changed", [](TComDataPacket& p) { p.SetSize(25); }, true},
      {"Size same", [](TComDataPacket& p) { p.SetSize(24); }, false},
      {"StartString changed", [](TComDataPacket& p) { p.SetStartString("#"); }, true},
      {"StartString same", [](TComDataPacket& p) { p.SetStartString(""); }, false},
      {"StopString changed", [](TComDataPacket& p) { p.SetStopString("\0"s); }, true},
      {"StopString same", [](TComDataPacket& p) { p.SetStopString(""); }, false},
      {"CaseInsensitive changed", [](TComDataPacket& p) { p.SetCaseInsensitive(true); }, true},
      {"CaseInsensitive same", [](TComDataPacket& p) { p.SetCaseInsensitive(false); }, false},
      {"MaxBufferSize", [](TComDataPacket& p) { p.SetMaxBufferSize(5); }, false},
      {"IncludeStrings", [](TComDataPacket& p) { p.SetIncludeStrings(true); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each setting is tried with SetLoading off and on; while loading no change discards, and
    // MaxBufferSize and IncludeStrings never discard.
    for (bool loading : {false, true}) {
      TComDataPacket p;
      p.SetSize(24);
      Capture got(p);
      p.AppendReceived("0123456789");
      p.SetLoading(loading);
      c.change(p);
      const bool discarded = c.discards && !loading;
      EXPECT_EQ(got.discards.size(), discarded ? 1u : 0u) << "loading " << loading;
      EXPECT_EQ(p.Buffer(), discarded ? "" : "0123456789") << "loading " << loading;
    }
  }
}

TEST(ComDataPacket, PacketHandlerChangingSizeEndsTheScanOfThatChunk) {
  TComDataPacket p;
  p.SetSize(24);
  Capture got(p);
  // The handler flips the size between 24 and 1024 on every packet, so each delivered packet is
  // followed by a size change that discards the rest of the buffer.
  p.SetOnPacket([&](TComDataPacket& sender, const std::string& packet) {
    got.packets.push_back(packet);
    sender.SetSize(sender.Size() == 24 ? 1024 : 24);
  });
  // 60 bytes: bytes 0 to 23 make the packet, then the switch to 1024 discards bytes 24 to 59
  // instead of scanning them under the new size.
  p.AppendReceived(counting(60));
  ASSERT_EQ(got.packets.size(), 1u);
  EXPECT_EQ(got.packets[0], counting(24));
  ASSERT_EQ(got.discards.size(), 1u);
  EXPECT_EQ(got.discards[0], counting(36, 24));
  EXPECT_TRUE(p.Buffer().empty());
  EXPECT_EQ(p.Size(), 1024);

  // The next chunk starts afresh under the new size.
  p.AppendReceived(counting(1030, 1));
  ASSERT_EQ(got.packets.size(), 2u);
  EXPECT_EQ(got.packets[1], counting(1024, 1));
  EXPECT_EQ(p.Size(), 24);
  EXPECT_EQ(got.discards.size(), 2u);  // the 6 left over went with the change back to 24
  EXPECT_TRUE(p.Buffer().empty());
}

// With no size, stop string or custom stop, the start string and the 2-byte limit are both
// ignored: bytes before AB, a lone A and 40 bytes all arrive as packets exactly as appended.
TEST(ComDataPacket, WithoutAnEndRuleEachChunkIsOnePacketAsRead) {
  TComDataPacket p;
  p.SetStartString("AB");
  p.SetMaxBufferSize(2);
  Capture got(p);
  const std::vector<std::string> chunks = {"xxAByy", "A", "\0\0AB"s, std::string(40, 'q')};
  for (const std::string& chunk : chunks) p.AppendReceived(chunk);
  EXPECT_EQ(got.packets, chunks);
  EXPECT_TRUE(got.discards.empty());
  EXPECT_TRUE(p.Buffer().empty());
}

TEST(ComDataPacket, StartAndStopStrings) {
  struct Case {
    std::vector<std::string> chunks;
    bool include_strings;
    std::string packet;
  };
  // The split rows show that start and stop strings cut across chunks are still found: "xxA" keeps
  // the A until "BdataC" completes AB, and the xx before it comes out as a single discard.
  const Case cases[] = {
      {{"xxABdataCDyy"}, false, "data"},
      {{"xxABdataCDyy"}, true, "ABdataCD"},
      {{"xxA", "BdataC", "Dyy"}, false, "data"},
      {{"x", "x", "AB", "data", "CD", "yy"}, true, "ABdataCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunks.size());
    TComDataPacket p;
    p.SetStartString("AB");
    p.SetStopString("CD");
    p.SetIncludeStrings(c.include_strings);
    Capture got(p);
    for (const std::string& chunk : c.chunks) p.AppendReceived(chunk);
    EXPECT_EQ(got.discards, std::vector<std::string>{"xx"});
    EXPECT_EQ(got.packets, std::vector<std::string>{c.packet});
    // Bytes after the stop string stay buffered, waiting for the next start.
    EXPECT_EQ(p.Buffer(), "yy");
    EXPECT_FALSE(p.InPacket());
  }
}

TEST(ComDataPacket, StopStringIsSoughtAfterTheStartString) {
  // The start string's own bytes may hold the stop string; it must not end the packet there.
  TComDataPacket p;
  p.SetStartString("<<");
  p.SetStopString("<");
  Capture got(p);
  // Start "<<" matches at 0; the stop search begins at offset 2 and finds the < after ab, so c is
  // left.
  p.AppendReceived("<<ab<c");
  EXPECT_EQ(got.packets, std::vector<std::string>{"ab"});
  EXPECT_EQ(p.Buffer(), "c");
}

TEST(ComDataPacket, SeveralPacketsFromOneChunk) {
  TComDataPacket p;
  p.SetStartString("[");
  p.SetStopString("]");
  Capture got(p);
  // After "22" the next [ begins a packet with no stop yet, so "[333" stays buffered with its
  // start string and InPacket is true.
  p.AppendReceived("[1]--[22][333");
  EXPECT_EQ(got.packets, (std::vector<std::string>{"1", "22"}));
  EXPECT_EQ(got.discards, std::vector<std::string>{"--"});
  EXPECT_EQ(p.Buffer(), "[333");
  EXPECT_TRUE(p.InPacket());
}

TEST(ComDataPacket, StrippingRemovesOnlyStringsAtTheVeryEnds) {
  // The size rule cuts packets that need not end with the stop string.
  struct Case {
    std::string start, stop, packet, delivered;
  };
  // Each row sets the size to the packet's full length. In CDCDxx the leading CD is the start and
  // is removed; the next CD is the stop but lies at offset 2, not at the end, so CDxx is
  // delivered.
  const Case cases[] =
      {
          {"AB", "CD", "ABxyCD", "xy"},   {"", "CD", "xyzzCD", "xyzz"},
          {"AB", "", "ABxyzz", "xyzz"},   {"AB", "CD", "ABxyzz", "xyzz"},
          {"AB", "CD", "ABCDCD", "CDCD"},  // the first CD is not at the end: the end stays
          {"CD", "CD", "CDCDxx", "CDxx"},
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    TComDataPacket p;
    p.SetStartString(c.start);
    p.SetStopString(c.stop);
    p.SetSize(static_cast<int32_t>(c.packet.size()));
    Capture got(p);
    p.AppendReceived(c.packet);
    EXPECT_EQ(got.packets, std::vector<std::string>{c.delivered});
  }
}

TEST(ComDataPacket, CaseInsensitiveFindsAnyCaseAndDeliversBytesUnchanged) {
  TComDataPacket p;
  p.SetCaseInsensitive(true);
  p.SetStartString("ab");
  p.SetSize(6);
  p.SetIncludeStrings(true);
  Capture got(p);
  // Size 6 counts the start string, so AB1234 is one packet; each packet keeps the case it arrived
  // in, and the xx and -- before each start are discarded.
  p.AppendReceived("xxAB1234--aB5678");
  EXPECT_EQ(got.packets, (std::vector<std::string>{"AB1234", "aB5678"}));
  EXPECT_EQ(got.discards, (std::vector<std::string>{"xx", "--"}));

  // IncludeStrings can change without a discard, and the next packet Ab9999 loses its two-byte
  // start.
  p.SetIncludeStrings(false);
  p.AppendReceived("Ab9999");
  EXPECT_EQ(got.packets.back(), "9999");
}

TEST(ComDataPacket, CaseFoldingTouchesOnlyAsciiLetters) {
  struct Case {
    std::string start, stream;
    bool found;
  };
  // A match shows as InPacket, with the stop "\n" not yet seen. z@ matches Z@ because only the z
  // is folded; ` and @ differ by the same bit as a letter pair but are not letters.
  const Case cases[] = {
      {"ab", "xxaB", true},
      {"{a", "x[a", false},      // '[' differs from '{' only in the letter-case bit
      {"\xE1", "x\xC1", false},  // Latin-1 letters keep their case
      {"z@", "xZ@", true},
      {"`", "x@", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    TComDataPacket p;
    p.SetCaseInsensitive(true);
    p.SetStartString(c.start);
    p.SetStopString("\n");
    p.AppendReceived(c.stream);
    EXPECT_EQ(p.InPacket(), c.found);
  }
  // The same stream with case-sensitive matching finds no start.
  TComDataPacket exact;
  exact.SetStartString("ab");
  exact.SetStopString("\n");
  exact.AppendReceived("xxAB");
  EXPECT_FALSE(exact.InPacket());
}

TEST(ComDataPacket, MissingStartIsDiscardedWholeOnlyAtMaxBufferSize) {
  struct Case {
    int32_t max_buffer_size;
    std::size_t chunks_of_5;
    std::vector<std::size_t> discarded_sizes;
    std::size_t kept;
  };
  // Chunks of 5 bytes never hold AB. With limit 16, 15 bytes wait and a fourth chunk sends all 20
  // as one discard; with limit 15, reaching exactly 15 discards. After a discard the count
  // restarts, so 7 chunks give one discard of 20 and 15 kept. A limit of 0 or -1 keeps all 5000
  // bytes.
  const Case cases[] = {
      {16, 3, {}, 15},   {16, 4, {20}, 0},    {15, 3, {15}, 0},
      {16, 7, {20}, 15}, {0, 1000, {}, 5000}, {-1, 1000, {}, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("max " + std::to_string(c.max_buffer_size) + ", chunks " +
                 std::to_string(c.chunks_of_5));
    TComDataPacket p;
    p.SetStartString("AB");
    p.SetStopString("CD");
    p.SetMaxBufferSize(c.max_buffer_size);
    Capture got(p);
    for (std::size_t i = 0; i < c.chunks_of_5; ++i) p.AppendReceived("xyzwv");
    std::vector<std::size_t> sizes;
    for (const std::string& d : got.discards) sizes.push_back(d.size());
    EXPECT_EQ(sizes, c.discarded_sizes);
    EXPECT_EQ(p.Buffer().size(), c.kept);
    EXPECT_TRUE(got.packets.empty());
  }
}

TEST(ComDataPacket, SizeRuleComesBeforeTheStopString) {
  struct Case {
    std::string chunk, packet, kept;
  };
  const Case cases[] = {
      {"12CD567890", "12CD5678", "90"},  // size reached: cut there despite the stop string
      {"12CD5", "12CD", "5"},            // size not reached: the stop string ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    TComDataPacket p;
    p.SetSize(8);
    p.SetStopString("CD");
    p.SetIncludeStrings(true);
    Capture got(p);
    p.AppendReceived(c.chunk);
    EXPECT_EQ(got.packets, std::vector<std::string>{c.packet});
    EXPECT_EQ(p.Buffer(), c.kept);
  }
}

// Frames of STX ... ETX, found by handlers instead of strings.
void use_stx_etx(TComDataPacket& p) {
  // The start handler reports the position just past the first STX, or 0 when the buffer holds
  // none; the stop handler does the same for ETX.
  p.SetOnCustomStart([](TComDataPacket&, const std::string& buffer, int& pos) {
    auto at = buffer.find('\x02');
    pos = at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  });
  p.SetOnCustomStop([](TComDataPacket&, const std::string& buffer, int& pos) {
    auto at = buffer.find('\x03');
    pos = at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  });
}

TEST(ComDataPacket, CustomStartAndStopHandlersFramePackets) {
  TComDataPacket p;
  use_stx_etx(p);
  p.SetSize(4);  // a custom stop position other than -1 overrides the size rule
  Capture got(p);
  // The start is found but there is no ETX yet, so nothing is delivered even though the open
  // packet already exceeds size 4.
  p.AppendReceived(
      "zz\x02"
      "abcdef");
  EXPECT_TRUE(got.packets.empty());
  p.AppendReceived("\x03q\x02x\x03");
  // The delivered packets keep both markers although IncludeStrings is off, and the q between the
  // frames is discarded.
  EXPECT_EQ(got.packets, (std::vector<std::string>{"\x02"
                                                   "abcdef\x03",
                                                   "\x02x\x03"}));
  EXPECT_EQ(got.discards, (std::vector<std::string>{"zz", "q"}));
  EXPECT_TRUE(p.Buffer().empty());
  EXPECT_FALSE(p.InPacket());
}

TEST(ComDataPacket, CustomHandlersLeavingMinusOneFallBackToStringsAndSize) {
  TComDataPacket p;
  p.SetStartString("S");
  p.SetSize(3);
  p.SetIncludeStrings(true);
  int start_calls = 0;
  int stop_calls = 0;
  // Both handlers leave pos at the -1 they were given, so the start string S and size 3 frame the
  // packet: ab is discarded, and S plus xy make the three bytes.
  p.SetOnCustomStart([&](TComDataPacket&, const std::string&, int& pos) {
    EXPECT_EQ(pos, -1);
    ++start_calls;
  });
  p.SetOnCustomStop([&](TComDataPacket&, const std::string&, int& pos) {
    EXPECT_EQ(pos, -1);
    ++stop_calls;
  });
  Capture got(p);
  p.AppendReceived("abSxy");
  EXPECT_EQ(got.packets, std::vector<std::string>{"Sxy"});
  EXPECT_EQ(got.discards, std::vector<std::string>{"ab"});
  EXPECT_GT(start_calls, 0);
  EXPECT_GT(stop_calls, 0);
}

TEST(ComDataPacket, CustomPositionsPastTheBufferWaitForMoreBytes) {
  TComDataPacket p;
  // Positions beyond the 10 buffered bytes leave the start unknown, so nothing is discarded or
  // delivered.
  p.SetOnCustomStart([](TComDataPacket&, const std::string&, int& pos) { pos = 50; });
  Capture got(p);
  p.SetOnCustomStop([](TComDataPacket&, const std::string&, int& pos) { pos = 50; });
  p.AppendReceived("0123456789");
  EXPECT_FALSE(p.InPacket());
  EXPECT_EQ(p.Buffer(), "0123456789");

  // With no start handler and no start string a packet begins at once, but the stop position 50 is
  // still past the 11 bytes, so they stay buffered.
  p.SetOnCustomStart({});
  p.AppendReceived("a");
  EXPECT_TRUE(p.InPacket());
  EXPECT_TRUE(got.packets.empty());
  EXPECT_EQ(p.Buffer(), "0123456789a");
}

TEST(ComDataPacket, ThrowingPacketHandlerStillAppliesTheBufferLimit) {
  TComDataPacket p;
  // 40 bytes with size 24: the first packet's handler throws out of AppendReceived, yet the 16
  // bytes after it, at or above the limit of 10, are discarded before the exception leaves.
  p.SetSize(24);
  p.SetMaxBufferSize(10);
  Capture got(p);
  p.SetOnPacket([](TComDataPacket&, const std::string&) { throw std::runtime_error("packet"); });
  EXPECT_THROW(p.AppendReceived(counting(40)), std::runtime_error);
  EXPECT_EQ(got.discards, std::vector<std::string>{counting(16, 24)});
  EXPECT_TRUE(p.Buffer().empty());

  // With a limit of 30 the same 16 leftover bytes are below the limit and stay buffered after the
  // throw.
  p.SetMaxBufferSize(30);
  EXPECT_THROW(p.AppendReceived(counting(40)), std::runtime_error);
  EXPECT_EQ(p.Buffer(), counting(16, 24));  // below the limit: kept
}

TEST(ComDataPacket, ThrowingCustomStopStillAppliesTheBufferLimit) {
  TComDataPacket p;
  p.SetMaxBufferSize(8);
  Capture got(p);
  p.SetOnCustomStop(
      [](TComDataPacket&, const std::string&, int&) { throw std::runtime_error("stop"); });
  // The 8 bytes reach the limit of 8, so they are discarded and the assembler leaves the packet
  // although the stop handler threw.
  EXPECT_THROW(p.AppendReceived("12345678"), std::runtime_error);
  EXPECT_EQ(got.discards, std::vector<std::string>{"12345678"});
  EXPECT_TRUE(p.Buffer().empty());
  EXPECT_FALSE(p.InPacket());
}

TEST(ComDataPacket, ThrowingDiscardHandlerStillEmptiesTheBuffer) {
  TComDataPacket p;
  p.SetStartString("AB");
  p.SetSize(10);
  p.SetOnDiscard([](TComDataPacket&, const std::string&) { throw std::runtime_error("discard"); });
  p.AppendReceived("ABxx");
  ASSERT_TRUE(p.InPacket());
  // The handler's exception still leaves the buffer empty and the assembler outside a packet.
  EXPECT_THROW(p.DiscardBuffer(), std::runtime_error);
  EXPECT_TRUE(p.Buffer().empty());
  EXPECT_FALSE(p.InPacket());

  p.AppendReceived("ABxx");
  // The new size is stored even though the discard that follows throws.
  EXPECT_THROW(p.SetSize(11), std::runtime_error);
  EXPECT_EQ(p.Size(), 11);
  EXPECT_TRUE(p.Buffer().empty());
  EXPECT_FALSE(p.InPacket());
}

TEST(ComDataPacket, DiscardingAnEmptyBufferKeepsInPacket) {
  TComDataPacket p;
  p.SetSize(4);
  Capture got(p);
  p.AppendReceived("1234");  // the rescan of the empty rest finds a start at once
  ASSERT_TRUE(p.Buffer().empty());
  ASSERT_TRUE(p.InPacket());
  // An empty buffer has nothing to discard: the handler is not called and InPacket stays true.
  p.DiscardBuffer();
  EXPECT_TRUE(p.InPacket());
  EXPECT_TRUE(got.discards.empty());
}

TEST(ComDataPacket, BinaryBytesIncludingZeroPassThrough) {
  TComDataPacket p;
  p.SetStartString("\0\xFF"s);
  p.SetStopString("\0\0"s);
  Capture got(p);
  // The literal is split after \xFF because a hex escape takes every hex digit that follows, so
  // "\xFFa" would be a single char; the s suffix keeps the embedded zeros.
  const std::string stream =
      "\0\0\xFF"
      "a\0b\0\0"
      "\xFF"s;
  // The first 3 bytes hold the start \0\xFF at offset 1, so the leading \0 is discarded; the rest
  // ends at \0\0, giving a\0b and leaving \xFF.
  p.AppendReceived(stream.data(), 3);
  p.AppendReceived(stream.data() + 3, static_cast<int>(stream.size()) - 3);
  EXPECT_EQ(got.discards, std::vector<std::string>{"\0"s});
  EXPECT_EQ(got.packets, std::vector<std::string>{"a\0b"s});
  EXPECT_EQ(p.Buffer(), "\xFF");

  TComDataPacket sized;
  sized.SetSize(24);
  Capture sized_got(sized);
  const std::string zeros(24, '\0');
  // 24 zero bytes through the pointer-and-length overload come out as one 24-byte packet.
  sized.AppendReceived(zeros.data(), static_cast<int>(zeros.size()));
  EXPECT_EQ(sized_got.packets, std::vector<std::string>{zeros});
}

TEST(ComDataPacket, ReentrantAppendFromThePacketHandlerKeepsOrder) {
  TComDataPacket p;
  p.SetSize(4);
  Capture got(p);
  bool appended = false;
  // On the first packet the handler appends WXYZ; those bytes must come after the ab still pending
  // from the outer call, so the third packet is abWX and YZ waits.
  p.SetOnPacket([&](TComDataPacket& sender, const std::string& packet) {
    got.packets.push_back(packet);
    if (!appended) {
      appended = true;
      sender.AppendReceived("WXYZ");
      sender.SetStartString("");  // same value: keeps the buffer
    }
  });
  p.AppendReceived("12345678ab");
  EXPECT_EQ(got.packets, (std::vector<std::string>{"1234", "5678", "abWX"}));
  EXPECT_EQ(p.Buffer(), "YZ");
}

TEST(ComDataPacket, HandlersThatEmptyTheBufferLeaveNothingStale) {
  TComDataPacket p;
  Capture got(p);
  p.SetStartString("<");
  p.SetIncludeStrings(true);
  int calls = 0;
  // Reports an end it saw, then empties the buffer before returning.
  p.SetOnCustomStop([&](TComDataPacket& sender, const std::string& buffer, int& pos) {
    ++calls;
    pos = static_cast<int>(buffer.size());
    // calls % 2 makes every call change the start string, so the buffer is discarded while the
    // handler still runs; the end it reported then points into a buffer that is gone and must
    // yield no packet.
    sender.SetStartString(calls % 2 ? "[" : "<");
  });
  p.AppendReceived("<abcdefgh");
  EXPECT_TRUE(got.packets.empty());
  EXPECT_EQ(got.discards, std::vector<std::string>{"<abcdefgh"});
  EXPECT_TRUE(p.Buffer().empty());
}

TEST(ComDataPacket, PacketHandlerMayReplaceItselfWhileRunning) {
  TComDataPacket p;
  p.SetSize(2);
  std::vector<std::string> seen;
  const std::string tag(64, 't');  // large enough to live on the heap inside the handler
  // The running handler replaces itself first and then reads its own captured tag, so the
  // assembler must keep it alive until it returns; the second packet goes to the replacement.
  p.SetOnPacket([&, tag](TComDataPacket& sender, const std::string& packet) {
    sender.SetOnPacket([&](TComDataPacket&, const std::string& later) { seen.push_back(later); });
    seen.push_back(tag + packet);
  });
  p.AppendReceived("abcd");
  EXPECT_EQ(seen, (std::vector<std::string>{tag + "ab", "cd"}));
}

// A port in miniature: keeps the registered links and feeds them chunks, as a serial port does.
class LinkRegistry : public TComLinkHost {
 public:
  // Tells each link that its host is going away, so the link can drop its pointer to this host.
  ~LinkRegistry() override {
    for (TComLink* link : links_) {
      if (link->OnHostDestroyed) link->OnHostDestroyed();
    }
  }
  void RegisterLink(TComLink* link) override {
    // Registering the same link twice throws, so a duplicate registration by SetComPort fails the
    // test.
    if (registered(link)) throw std::logic_error("Link (un)registration failed");
    links_.push_back(link);
  }
  void UnRegisterLink(TComLink* link) override {
    auto it = std::find(links_.begin(), links_.end(), link);
    // Unregistering a link that is not listed throws as well.
    if (it == links_.end()) throw std::logic_error("Link (un)registration failed");
    links_.erase(it);
  }
  void receive(const std::string& chunk) {
    // Iterates a copy, so a link that unregisters itself from its OnRxBuf does not invalidate the
    // loop.
    for (TComLink* link : std::vector<TComLink*>(links_)) {
      if (link->OnRxBuf) link->OnRxBuf(chunk.data(), static_cast<int>(chunk.size()));
    }
  }
  bool registered(TComLink* link) const {
    return std::find(links_.begin(), links_.end(), link) != links_.end();
  }
  std::size_t link_count() const { return links_.size(); }

 private:
  std::vector<TComLink*> links_;
};

TEST(ComDataPacketHost, ReceivesThroughTheRegisteredLink) {
  LinkRegistry port;
  TComDataPacket p;
  p.SetSize(24);
  Capture got(p);
  p.SetComPort(&port);
  EXPECT_EQ(p.ComPort(), &port);
  ASSERT_EQ(port.link_count(), 1u);
  p.SetComPort(&port);  // same port: no second registration
  EXPECT_EQ(port.link_count(), 1u);

  // 30 bytes through the link give one 24-byte packet and leave six bytes buffered.
  port.receive(counting(30));
  EXPECT_EQ(got.packets, std::vector<std::string>{counting(24)});
  EXPECT_EQ(p.Buffer(), counting(6, 24));
}

TEST(ComDataPacketHost, ChangingThePortMovesTheLink) {
  LinkRegistry first;
  LinkRegistry second;
  TComDataPacket p;
  p.SetSize(4);
  Capture got(p);
  // Moving to the second port unregisters from the first, so a chunk from the first reaches
  // nobody.
  p.SetComPort(&first);
  p.SetComPort(&second);
  EXPECT_EQ(first.link_count(), 0u);
  EXPECT_EQ(second.link_count(), 1u);

  first.receive("dead");
  EXPECT_TRUE(got.packets.empty());
  second.receive("live");
  EXPECT_EQ(got.packets, std::vector<std::string>{"live"});

  // A null port unregisters the link and stores no port.
  p.SetComPort(nullptr);
  EXPECT_EQ(second.link_count(), 0u);
  EXPECT_EQ(p.ComPort(), nullptr);
}

TEST(ComDataPacketHost, DestroyingTheAssemblerDetachesIt) {
  LinkRegistry port;
  {
    TComDataPacket p;
    p.SetComPort(&port);
    ASSERT_EQ(port.link_count(), 1u);
  }
  // The destructor alone must take the link out of the port's list.
  EXPECT_EQ(port.link_count(), 0u);
  port.receive("after");  // would reach a destroyed assembler if it were still listed
}

TEST(ComDataPacketHost, DestroyedPortIsForgottenAndNeverCalledAgain) {
  // Both on the heap, so that a call into the freed port shows under the address sanitizer.
  auto p = std::make_unique<TComDataPacket>();
  auto port = std::make_unique<LinkRegistry>();
  p->SetComPort(port.get());
  // The port's destructor calls OnHostDestroyed, after which the assembler reports no port.
  port.reset();
  EXPECT_EQ(p->ComPort(), nullptr);

  auto next = std::make_unique<LinkRegistry>();
  // Attaching to a new port must not try to unregister from the freed one.
  p->SetComPort(next.get());
  EXPECT_EQ(next->link_count(), 1u);
  p->SetComPort(nullptr);

  p->SetComPort(next.get());
  // Here the port dies while attached, then the assembler; its destructor must not reach the freed
  // port.
  next.reset();
  p.reset();
}

}  // namespace
}  // namespace hxt
