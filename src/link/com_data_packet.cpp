/*
 * Splits a byte stream received through a TComLinkHost into packets. The constructor wires link_
 * so that received bytes reach AppendReceived, and SetComPort registers the link with one host at
 * a time. Bytes are buffered, and scan_buffer repeatedly finds a start through a custom handler or
 * the start string, discarding the bytes before it. It then finds an end through a custom handler,
 * the fixed size or the stop string, and cuts the packet, strips the framing strings unless
 * include_strings is set, and passes it to on_packet. Handlers are held as shared pointers to
 * const, and each call copies the pointer first, so a handler replaced from inside a callback
 * lives until it returns. Changing a framing rule discards the buffer unless loading_ is set.
 */
#include "link/com_data_packet.h"

#include <algorithm>
#include <utility>

namespace hxt {
namespace {

constexpr std::size_t not_found = std::string_view::npos;

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// First occurrence of needle in haystack; an empty needle is never found. Folding compares
// upper-cased ASCII letters without building folded copies.
std::size_t find_first(std::string_view haystack, std::string_view needle, bool fold) {
  // A needle longer than the text cannot match, so the search is skipped.
  if (needle.empty() || needle.size() > haystack.size()) return not_found;
  if (!fold) return haystack.find(needle);
  auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return ascii_upper(a) == ascii_upper(b); });
  return it == haystack.end() ? not_found : static_cast<std::size_t>(it - haystack.begin());
}

template <typename Handler>
std::shared_ptr<const Handler> share(Handler handler) {
  // An empty function is stored as null, so testing the pointer tells whether a handler is set.
  if (!handler) return nullptr;
  return std::make_shared<const Handler>(std::move(handler));
}

template <typename Handler>
Handler copy_of(const std::shared_ptr<const Handler>& handler) {
  // Returns a copy of the stored function, or an empty one when none is set.
  return handler ? *handler : Handler{};
}

}  // namespace

TComDataPacket::TComDataPacket() {
  link_.OnRxBuf = [this](const char* buffer, int count) { AppendReceived(buffer, count); };
  // The dying port is forgotten without being called back.
  link_.OnHostDestroyed = [this] { com_port_ = nullptr; };
}

TComDataPacket::~TComDataPacket() {
  if (com_port_ == nullptr) return;
  // A port that refuses the removal cannot be helped here; the link dies either way.
  try {
    com_port_->UnRegisterLink(&link_);
  } catch (...) {
  }
}

void TComDataPacket::SetComPort(TComLinkHost* port) {
  // Re-setting the same port does not unregister and register it again.
  if (port == com_port_) return;
  if (com_port_ != nullptr) {
    com_port_->UnRegisterLink(&link_);
    com_port_ = nullptr;
  }
  if (port != nullptr) {
    port->RegisterLink(&link_);
    com_port_ = port;
  }
}

void TComDataPacket::SetStartString(std::string value) {
  // An unchanged value keeps the buffer; a changed rule could misread bytes gathered under the old
  // one.
  if (value == rules_.start_string) return;
  rules_.start_string = std::move(value);
  if (!loading_) DiscardBuffer();
}

void TComDataPacket::SetStopString(std::string value) {
  if (value == rules_.stop_string) return;
  rules_.stop_string = std::move(value);
  if (!loading_) DiscardBuffer();
}

void TComDataPacket::SetSize(int32_t value) {
  if (value == rules_.size) return;
  rules_.size = value;
  if (!loading_) DiscardBuffer();
}

void TComDataPacket::SetCaseInsensitive(bool value) {
  if (value == rules_.case_insensitive) return;
  rules_.case_insensitive = value;
  if (!loading_) DiscardBuffer();
}

TComDataPacket::PacketHandler TComDataPacket::OnPacket() const {
  return copy_of(handlers_.on_packet);
}
void TComDataPacket::SetOnPacket(PacketHandler handler) {
  handlers_.on_packet = share(std::move(handler));
}

TComDataPacket::DiscardHandler TComDataPacket::OnDiscard() const {
  return copy_of(handlers_.on_discard);
}
void TComDataPacket::SetOnDiscard(DiscardHandler handler) {
  handlers_.on_discard = share(std::move(handler));
}

TComDataPacket::PositionHandler TComDataPacket::OnCustomStart() const {
  return copy_of(handlers_.on_custom_start);
}
void TComDataPacket::SetOnCustomStart(PositionHandler handler) {
  handlers_.on_custom_start = share(std::move(handler));
}

TComDataPacket::PositionHandler TComDataPacket::OnCustomStop() const {
  return copy_of(handlers_.on_custom_stop);
}
void TComDataPacket::SetOnCustomStop(PositionHandler handler) {
  handlers_.on_custom_stop = share(std::move(handler));
}

void TComDataPacket::AppendReceived(const char* buffer, int count) {
  // A null buffer or a count of zero or less is ignored.
  if (buffer == nullptr || count <= 0) return;
  AppendReceived(std::string_view(buffer, static_cast<std::size_t>(count)));
}

void TComDataPacket::AppendReceived(std::string_view chunk) {
  if (chunk.empty()) return;
  // In this case there is no buffering, no start matching and no stripping; even a start string is
  // not looked for.
  if (rules_.size <= 0 && rules_.stop_string.empty() && !handlers_.on_custom_stop) {
    // Nothing could ever end a packet, so each chunk is one.
    if (handlers_.on_packet) deliver(std::string(chunk));
    return;
  }
  buffer_.append(chunk);
  scan_buffer();
}

void TComDataPacket::DiscardBuffer() {
  if (buffer_.empty()) return;
  // Clears the flag, so the next bytes must find a new start.
  in_packet_ = false;
  if (!handlers_.on_discard) {
    buffer_.clear();
    return;
  }
  // Emptied before the handler runs, so a throwing or re-entrant handler finds a clean state.
  std::string discarded;
  discarded.swap(buffer_);
  pass_discarded(discarded);
}

void TComDataPacket::scan_buffer() {
  try {
    while (scan_step()) {
    }
  } catch (...) {
    // The buffer limit is applied even when a handler throws, and the exception is then passed on
    // to the caller.
    apply_buffer_limit();
    throw;
  }
  apply_buffer_limit();
}

// Handlers may change settings, the buffer or the in-packet flag, so nothing read before a
// handler call is trusted after it: every length is checked against the buffer as it is then.
bool TComDataPacket::scan_step() {
  if (!in_packet_) find_start();
  if (!in_packet_) return false;
  const std::size_t length = complete_packet_length();
  if (length == 0) return false;
  in_packet_ = false;
  if (!handlers_.on_packet) {
    buffer_.erase(0, length);
    return true;
  }
  // The packet is copied out before the erase, so the handler gets bytes that later scans cannot
  // change.
  std::string packet(buffer_, 0, length);
  buffer_.erase(0, length);
  if (!rules_.include_strings) strip(packet);
  deliver(packet);
  return true;
}

void TComDataPacket::find_start() {
  // With a custom start handler, pos is a 1-based start position, and -1 falls back to the start
  // string. For example, pos 3 starts at index 2 and discards two bytes. Zero or any other
  // negative value waits for more data.
  int pos = -1;
  if (auto handler = handlers_.on_custom_start) (*handler)(*this, buffer_, pos);
  std::size_t start = 0;
  if (pos > 0) {
    // A position past the buffered bytes cannot start a packet yet.
    if (static_cast<std::size_t>(pos) > buffer_.size()) return;
    start = static_cast<std::size_t>(pos) - 1;
  } else if (pos == -1) {
    // With no start string and no handler, the buffer's first byte starts a packet.
    if (!rules_.start_string.empty()) {
      start = find_first(buffer_, rules_.start_string, rules_.case_insensitive);
      if (start == not_found) return;
    }
  } else {
    return;
  }
  in_packet_ = true;
  if (start > 0) {
    std::string discarded(buffer_, 0, start);
    buffer_.erase(0, start);
    pass_discarded(discarded);
  }
}

std::size_t TComDataPacket::complete_packet_length() {
  // With a custom stop handler, a positive pos is the packet length from the buffer front, -1
  // falls back to the rules, and any other value means not complete. For example, with size 10 and
  // 12 bytes buffered, the length is 10.
  int pos = -1;
  if (auto handler = handlers_.on_custom_stop) (*handler)(*this, buffer_, pos);
  if (pos > 0) {
    // A packet cannot end past the buffered bytes; it is not complete yet.
    const auto end = static_cast<std::size_t>(pos);
    return end <= buffer_.size() ? end : 0;
  }
  if (pos != -1) return 0;
  if (rules_.size > 0 && buffer_.size() >= static_cast<std::size_t>(rules_.size)) {
    return static_cast<std::size_t>(rules_.size);
  }
  // The stop search begins after the start string's length, so a stop string equal to the start
  // string does not match the packet's own start. For example, with start "<" and stop ">", the
  // buffer "<ab>" gives 1 + 2 + 1 = 4.
  const std::size_t skip = rules_.start_string.size();
  if (rules_.stop_string.empty() || buffer_.size() <= skip) return 0;
  const std::size_t found = find_first(std::string_view(buffer_).substr(skip), rules_.stop_string,
                                       rules_.case_insensitive);
  if (found == not_found) return 0;
  return skip + found + rules_.stop_string.size();
}

void TComDataPacket::strip(std::string& packet) const {
  std::size_t front = 0;
  // The front is stripped only when the packet begins with the start string.
  if (find_first(packet, rules_.start_string, rules_.case_insensitive) == 0)
    front = rules_.start_string.size();
  const std::string_view rest = std::string_view(packet).substr(front);
  std::size_t back = 0;
  const std::size_t found = find_first(rest, rules_.stop_string, rules_.case_insensitive);
  // The back is stripped only when the first stop string after the front ends exactly at the
  // packet's end.
  if (found != not_found && found + rules_.stop_string.size() == rest.size()) {
    back = rules_.stop_string.size();
  }
  // The back is erased first, so both lengths apply to the unshortened packet.
  if (back > 0) packet.erase(packet.size() - back);
  if (front > 0) packet.erase(0, front);
}

void TComDataPacket::apply_buffer_limit() {
  // The limit applies from the maximum size itself, not only beyond it; zero or less means no
  // limit.
  if (rules_.max_buffer_size > 0 &&
      buffer_.size() >= static_cast<std::size_t>(rules_.max_buffer_size)) {
    DiscardBuffer();
  }
}

void TComDataPacket::deliver(const std::string& packet) {
  if (auto handler = handlers_.on_packet) (*handler)(*this, packet);
}

void TComDataPacket::pass_discarded(const std::string& bytes) {
  if (auto handler = handlers_.on_discard) (*handler)(*this, bytes);
}

}  // namespace hxt
