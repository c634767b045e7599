// The packet assembler fed arbitrary bytes in arbitrary chunks, under settings taken from the
// input's first bytes:
//   0  flags: bits 0-1 size rule (24, 1024, byte 1, none), bit 2 CaseInsensitive,
//      bit 3 IncludeStrings, bit 4 the packet handler changes Size on its n-th packet,
//      bit 5 OnCustomStart, bit 6 OnCustomStop, bit 7 no handlers at all
//   1  Size for rule 2 (signed)          2  MaxBufferSize / 9 (signed; 0 or less: unlimited)
//   3  bits 0-1 StartString length, bits 2-3 StopString length, bits 4-7 n for bit 4
//   4  position OnCustomStart returns    5  position OnCustomStop returns (signed, -1: none)
//   6  bit 0 OnPacket throws on its n-th packet, bit 1 OnDiscard throws after each discard,
//      bit 2 OnPacket feeds the next chunk into the assembler on its n-th packet
//   then the start and stop strings, then chunks: a length byte and that many bytes; length
//   0xFF sets Size to the next byte (signed), 0xFE calls DiscardBuffer.
// Checked: the bytes handed out as packets (with the start and stop strings put back where they
// were stripped) and as discards, followed by the buffer, are exactly the bytes fed, in order;
// each packet has the size in force when a size rule cut it; the buffer stays under
// MaxBufferSize, also when a handler throws or feeds bytes from inside a scan.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "link/com_data_packet.h"

namespace {

using hxt::TComDataPacket;
using hxt::fuzz::check;

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same(std::string_view a, std::string_view b, bool fold) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold ? upper(a[i]) != upper(b[i]) : a[i] != b[i]) return false;
  }
  return true;
}

// Position of the first occurrence of needle, or npos; an empty needle is never found.
std::size_t first_occurrence(std::string_view hay, std::string_view needle, bool fold) {
  if (needle.empty()) return std::string_view::npos;
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    if (same(hay.substr(i, needle.size()), needle, fold)) return i;
  }
  return std::string_view::npos;
}

struct Settings {
  int32_t size = 0;
  std::string start;
  std::string stop;
  bool fold = false;
  bool include = false;
  bool custom_start = false;
  bool custom_stop = false;
  int start_pos = -1;
  int stop_pos = -1;
};

// What the assembler has handed out so far, checked against the bytes fed.
class Ledger {
 public:
  explicit Ledger(const Settings& s) : s_(s) {}

  void fed(std::string_view chunk) { fed_.append(chunk); }

  void discarded(const std::string& bytes) {
    check(fed_.compare(consumed_, bytes.size(), bytes) == 0, "discarded bytes out of order");
    consumed_ += bytes.size();
  }

  void packet(const TComDataPacket& sender, const std::string& packet) {
    const bool end_rule = sender.Size() > 0 || !sender.StopString().empty() || s_.custom_stop;
    // The assembler has cut the packet from the front of its buffer, so what is still buffered
    // tells how many bytes the packet took.
    check(fed_.size() >= consumed_ + sender.Buffer().size(), "buffer holds bytes never fed");
    const std::size_t raw_length = fed_.size() - sender.Buffer().size() - consumed_;
    const std::string_view raw = std::string_view(fed_).substr(consumed_, raw_length);
    consumed_ += raw_length;
    check(!raw.empty(), "empty packet");
    if (!end_rule) {
      check(raw == packet, "a chunk without end rule is not delivered as read");
      return;
    }
    const bool stop_by_handler = s_.custom_stop && s_.stop_pos > 0;
    if (stop_by_handler) {
      check(raw.size() == static_cast<std::size_t>(s_.stop_pos), "packet not cut at custom stop");
    } else if (sender.Size() > 0) {
      check(raw.size() <= static_cast<std::size_t>(sender.Size()), "packet longer than Size");
      if (sender.StopString().empty()) {
        check(raw.size() == static_cast<std::size_t>(sender.Size()), "packet not of Size bytes");
      }
    } else {
      const auto at = first_occurrence(raw.substr(s_.start.size()), s_.stop, s_.fold);
      check(at != std::string_view::npos && s_.start.size() + at + s_.stop.size() == raw.size(),
            "packet does not end at the first stop string");
    }
    const bool start_by_string = !s_.custom_start || s_.start_pos == -1;
    if (start_by_string && !s_.start.empty()) {
      const std::size_t n = std::min(raw.size(), s_.start.size());
      check(same(raw.substr(0, n), std::string_view(s_.start).substr(0, n), s_.fold),
            "packet does not begin with the start string");
    }
    std::string_view expected = raw;
    if (!s_.include) {
      if (first_occurrence(expected, s_.start, s_.fold) == 0) {
        expected.remove_prefix(s_.start.size());
      }
      const auto at = first_occurrence(expected, s_.stop, s_.fold);
      if (at != std::string_view::npos && at + s_.stop.size() == expected.size()) {
        expected.remove_suffix(s_.stop.size());
      }
    }
    check(packet == expected, "packet bytes differ from the bytes fed");
  }

  void check_rest(const TComDataPacket& assembler, bool counted) const {
    const std::string& buffer = assembler.Buffer();
    check(buffer.size() <= fed_.size() &&
              fed_.compare(fed_.size() - buffer.size(), buffer.size(), buffer) == 0,
          "buffer is not the tail of the bytes fed");
    if (counted) check(consumed_ + buffer.size() == fed_.size(), "bytes lost or duplicated");
    const int32_t max = assembler.MaxBufferSize();
    if (max > 0) check(buffer.size() < static_cast<std::size_t>(max), "buffer over its limit");
  }

 private:
  const Settings& s_;
  std::string fed_;
  std::size_t consumed_ = 0;
};

// What the handlers throw when the input asks them to.
struct HandlerThrew : std::exception {};

int32_t size_rule(uint8_t flags, uint8_t parameter) {
  switch (flags & 3) {
    case 0:
      return 24;
    case 1:
      return 1024;
    case 2:
      return static_cast<int8_t>(parameter);
    default:
      return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  hxt::fuzz::FuzzInput in(data, size);
  const uint8_t flags = in.byte();
  const uint8_t size_parameter = in.byte();
  const int32_t max_buffer = static_cast<int8_t>(in.byte()) * 9;
  const uint8_t lengths = in.byte();
  Settings s;
  s.start_pos = static_cast<int8_t>(in.byte());
  s.stop_pos = static_cast<int8_t>(in.byte());
  const uint8_t reentry = in.byte();
  s.start = std::string(in.bytes(lengths & 3));
  s.stop = std::string(in.bytes((lengths >> 2) & 3));
  s.size = size_rule(flags, size_parameter);
  s.fold = (flags & 0x04) != 0;
  s.include = (flags & 0x08) != 0;
  const bool resize_in_handler = (flags & 0x10) != 0;
  const int nth_packet = (lengths >> 4) + 1;
  const bool packet_throws = (reentry & 0x01) != 0;
  const bool discard_throws = (reentry & 0x02) != 0;
  const bool feed_in_handler = (reentry & 0x04) != 0;
  const bool handlers = (flags & 0x80) == 0;
  s.custom_start = handlers && (flags & 0x20) != 0;
  s.custom_stop = handlers && (flags & 0x40) != 0;

  TComDataPacket assembler;
  assembler.SetMaxBufferSize(max_buffer);
  assembler.SetStartString(s.start);
  assembler.SetStopString(s.stop);
  assembler.SetCaseInsensitive(s.fold);
  assembler.SetIncludeStrings(s.include);
  assembler.SetSize(s.size);

  Ledger ledger(s);
  // One step of the input: a chunk fed, or a setting changed. False at the end of the input.
  const auto step = [&]() -> bool {
    if (in.empty()) return false;
    const uint8_t length = in.byte();
    if (length == 0xFF) {
      assembler.SetSize(static_cast<int8_t>(in.byte()));
    } else if (length == 0xFE) {
      assembler.DiscardBuffer();
    } else {
      const std::string_view chunk = in.bytes(length);
      ledger.fed(chunk);
      if (length % 2 == 0) {
        assembler.AppendReceived(chunk);
      } else {
        assembler.AppendReceived(chunk.data(), static_cast<int>(chunk.size()));
      }
    }
    return true;
  };

  int packets = 0;
  if (handlers) {
    assembler.SetOnDiscard([&](TComDataPacket&, const std::string& bytes) {
      ledger.discarded(bytes);
      if (discard_throws) throw HandlerThrew{};
    });
    assembler.SetOnPacket([&](TComDataPacket& sender, const std::string& packet) {
      ledger.packet(sender, packet);
      if (++packets != nth_packet) return;
      if (resize_in_handler) sender.SetSize(sender.Size() + 1);
      if (feed_in_handler) step();
      if (packet_throws) throw HandlerThrew{};
    });
    if (s.custom_start) {
      assembler.SetOnCustomStart(
          [&](TComDataPacket&, const std::string&, int& pos) { pos = s.start_pos; });
    }
    if (s.custom_stop) {
      assembler.SetOnCustomStop(
          [&](TComDataPacket&, const std::string&, int& pos) { pos = s.stop_pos; });
    }
  }

  for (;;) {
    try {
      if (!step()) break;
    } catch (const HandlerThrew&) {
      // The assembler passes a handler's exception on; its state must stay whole all the same.
    }
    ledger.check_rest(assembler, handlers);
  }
  return 0;
}
