#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link/com_link.h"

namespace hxt {

// Cuts the byte stream a serial port receives into packets by start string, stop string,
// fixed size or custom handlers, knowing nothing of what the packets hold.
class TComDataPacket {
 public:
  using PacketHandler = std::function<void(TComDataPacket& sender, const std::string& packet)>;
  using DiscardHandler = std::function<void(TComDataPacket& sender, const std::string& bytes)>;
  // pos arrives as -1; a handler that finds the position stores it, 1-based.
  using PositionHandler =
      std::function<void(TComDataPacket& sender, const std::string& buffer, int& pos)>;

  TComDataPacket();
  ~TComDataPacket();
  TComDataPacket(const TComDataPacket&) = delete;
  TComDataPacket& operator=(const TComDataPacket&) = delete;

  TComLinkHost* ComPort() const { return com_port_; }
  void SetComPort(TComLinkHost* port);

  const std::string& StartString() const { return rules_.start_string; }
  void SetStartString(std::string value);
  const std::string& StopString() const { return rules_.stop_string; }
  void SetStopString(std::string value);
  int32_t Size() const { return rules_.size; }
  void SetSize(int32_t value);
  int32_t MaxBufferSize() const { return rules_.max_buffer_size; }
  void SetMaxBufferSize(int32_t value) { rules_.max_buffer_size = value; }
  bool CaseInsensitive() const { return rules_.case_insensitive; }
  void SetCaseInsensitive(bool value);
  bool IncludeStrings() const { return rules_.include_strings; }
  void SetIncludeStrings(bool value) { rules_.include_strings = value; }

  PacketHandler OnPacket() const;
  void SetOnPacket(PacketHandler handler);
  DiscardHandler OnDiscard() const;
  void SetOnDiscard(DiscardHandler handler);
  PositionHandler OnCustomStart() const;
  void SetOnCustomStart(PositionHandler handler);
  PositionHandler OnCustomStop() const;
  void SetOnCustomStop(PositionHandler handler);

  // While loading, a changed setting is only stored and the buffer is kept.
  bool Loading() const { return loading_; }
  void SetLoading(bool loading) { loading_ = loading; }

  // Received bytes not yet delivered or discarded, and whether a packet start has been found.
  const std::string& Buffer() const { return buffer_; }
  bool InPacket() const { return in_packet_; }

  // One chunk of received bytes; the link's received-buffer handler calls this.
  void AppendReceived(std::string_view chunk);
  void AppendReceived(const char* buffer, int count);
  void DiscardBuffer();

 private:
  void scan_buffer();
  bool scan_step();
  void find_start();
  std::size_t complete_packet_length();
  void strip(std::string& packet) const;
  void apply_buffer_limit();
  void deliver(const std::string& packet);
  void pass_discarded(const std::string& bytes);

  // Where packets start and end.
  struct Rules {
    std::string start_string;
    std::string stop_string;
    int32_t size = 0;
    int32_t max_buffer_size = 1024;
    bool case_insensitive = false;
    bool include_strings = false;
  };
  // Shared so that a handler that replaces itself while running keeps running intact.
  struct Handlers {
    std::shared_ptr<const PacketHandler> on_packet;
    std::shared_ptr<const DiscardHandler> on_discard;
    std::shared_ptr<const PositionHandler> on_custom_start;
    std::shared_ptr<const PositionHandler> on_custom_stop;
  };

  TComLink link_;
  TComLinkHost* com_port_ = nullptr;
  Rules rules_;
  bool loading_ = false;
  Handlers handlers_;
  std::string buffer_;
  bool in_packet_ = false;
};

}  // namespace hxt
