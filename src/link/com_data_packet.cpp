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
  if (needle.empty() || needle.size() > haystack.size()) return not_found;
  if (!fold) return haystack.find(needle);
  auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return ascii_upper(a) == ascii_upper(b); });
  return it == haystack.end() ? not_found : static_cast<std::size_t>(it - haystack.begin());
}

template <typename Handler>
std::shared_ptr<const Handler> share(Handler handler) {
  if (!handler) return nullptr;
  return std::make_shared<const Handler>(std::move(handler));
}

template <typename Handler>
Handler copy_of(const std::shared_ptr<const Handler>& handler) {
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
  if (value == start_string_) return;
  start_string_ = std::move(value);
  if (!loading_) DiscardBuffer();
}

void TComDataPacket::SetStopString(std::string value) {
  if (value == stop_string_) return;
  stop_string_ = std::move(value);
  if (!loading_) DiscardBuffer();
}

void TComDataPacket::SetSize(int32_t value) {
  if (value == size_) return;
  size_ = value;
  if (!loading_) DiscardBuffer();
}

void TComDataPacket::SetCaseInsensitive(bool value) {
  if (value == case_insensitive_) return;
  case_insensitive_ = value;
  if (!loading_) DiscardBuffer();
}

TComDataPacket::PacketHandler TComDataPacket::OnPacket() const {
  return copy_of(on_packet_);
}
void TComDataPacket::SetOnPacket(PacketHandler handler) {
  on_packet_ = share(std::move(handler));
}

TComDataPacket::DiscardHandler TComDataPacket::OnDiscard() const {
  return copy_of(on_discard_);
}
void TComDataPacket::SetOnDiscard(DiscardHandler handler) {
  on_discard_ = share(std::move(handler));
}

TComDataPacket::PositionHandler TComDataPacket::OnCustomStart() const {
  return copy_of(on_custom_start_);
}
void TComDataPacket::SetOnCustomStart(PositionHandler handler) {
  on_custom_start_ = share(std::move(handler));
}

TComDataPacket::PositionHandler TComDataPacket::OnCustomStop() const {
  return copy_of(on_custom_stop_);
}
void TComDataPacket::SetOnCustomStop(PositionHandler handler) {
  on_custom_stop_ = share(std::move(handler));
}

void TComDataPacket::AppendReceived(const char* buffer, int count) {
  if (buffer == nullptr || count <= 0) return;
  AppendReceived(std::string_view(buffer, static_cast<std::size_t>(count)));
}

void TComDataPacket::AppendReceived(std::string_view chunk) {
  if (chunk.empty()) return;
  if (size_ <= 0 && stop_string_.empty() && !on_custom_stop_) {
    // Nothing could ever end a packet, so each chunk is one.
    if (on_packet_) deliver(std::string(chunk));
    return;
  }
  buffer_.append(chunk);
  scan_buffer();
}

void TComDataPacket::DiscardBuffer() {
  if (buffer_.empty()) return;
  in_packet_ = false;
  if (!on_discard_) {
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
  if (!on_packet_) {
    buffer_.erase(0, length);
    return true;
  }
  std::string packet(buffer_, 0, length);
  buffer_.erase(0, length);
  if (!include_strings_) strip(packet);
  deliver(packet);
  return true;
}

void TComDataPacket::find_start() {
  int pos = -1;
  if (auto handler = on_custom_start_) (*handler)(*this, buffer_, pos);
  std::size_t start = 0;
  if (pos > 0) {
    // A position past the buffered bytes cannot start a packet yet.
    if (static_cast<std::size_t>(pos) > buffer_.size()) return;
    start = static_cast<std::size_t>(pos) - 1;
  } else if (pos == -1) {
    if (!start_string_.empty()) {
      start = find_first(buffer_, start_string_, case_insensitive_);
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
  int pos = -1;
  if (auto handler = on_custom_stop_) (*handler)(*this, buffer_, pos);
  if (pos > 0) {
    // A packet cannot end past the buffered bytes; it is not complete yet.
    const auto end = static_cast<std::size_t>(pos);
    return end <= buffer_.size() ? end : 0;
  }
  if (pos != -1) return 0;
  if (size_ > 0 && buffer_.size() >= static_cast<std::size_t>(size_)) {
    return static_cast<std::size_t>(size_);
  }
  const std::size_t skip = start_string_.size();
  if (stop_string_.empty() || buffer_.size() <= skip) return 0;
  const std::size_t found =
      find_first(std::string_view(buffer_).substr(skip), stop_string_, case_insensitive_);
  if (found == not_found) return 0;
  return skip + found + stop_string_.size();
}

void TComDataPacket::strip(std::string& packet) const {
  std::size_t front = 0;
  if (find_first(packet, start_string_, case_insensitive_) == 0) front = start_string_.size();
  const std::string_view rest = std::string_view(packet).substr(front);
  std::size_t back = 0;
  const std::size_t found = find_first(rest, stop_string_, case_insensitive_);
  if (found != not_found && found + stop_string_.size() == rest.size()) {
    back = stop_string_.size();
  }
  if (back > 0) packet.erase(packet.size() - back);
  if (front > 0) packet.erase(0, front);
}

void TComDataPacket::apply_buffer_limit() {
  if (max_buffer_size_ > 0 && buffer_.size() >= static_cast<std::size_t>(max_buffer_size_)) {
    DiscardBuffer();
  }
}

void TComDataPacket::deliver(const std::string& packet) {
  if (auto handler = on_packet_) (*handler)(*this, packet);
}

void TComDataPacket::pass_discarded(const std::string& bytes) {
  if (auto handler = on_discard_) (*handler)(*this, bytes);
}

}  // namespace hxt
