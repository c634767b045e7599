#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hxt {

enum class NetStatus { Offline, Connecting, Online };  // red "OFFLINE", yellow, lime "ONLINE"

// What connection supervision and the packet handler need from the window. The main window
// implements it over its pages; tests implement it over plain fields.
class LinkView {
 public:
  virtual ~LinkView() = default;

  // comport_CB, Comm_Button, Communications_GB / com_search_P.
  virtual void set_port_entries(const std::vector<std::string>& entries) = 0;  // selects entry 0
  virtual std::string port_text() const = 0;  // the text comport_CB shows, whole
  virtual void set_comm_button(std::string_view caption, bool enabled) = 0;
  virtual void set_comm_button_caption(std::string_view caption) = 0;
  virtual void set_port_selector_enabled(bool enabled) = 0;
  virtual void show_port_list_ready() = 0;  // show Communications_GB, hide com_search_P

  // Status-bar panels.
  virtual void set_network_text(std::string_view text) = 0;
  virtual void set_net_status(NetStatus status) = 0;
  virtual void set_version_text(std::string_view text) = 0;
  virtual void set_unit_text(std::string_view text) = 0;
  virtual std::string unit_text() const = 0;
  virtual std::string version_text() const = 0;
  virtual void set_read_text(std::string_view text) = 0;
  virtual void set_save_text(std::string_view text) = 0;

  // unit_type_CB, the offline unit selector (-1: no entry selected).
  virtual void set_unit_selector_visible(bool visible) = 0;
  virtual int unit_selector_index() const = 0;
  virtual void select_unit_selector(int index) = 0;

  // Page operations.
  virtual void refresh_pages() = 0;  // write the record's values and texts into both pages
  virtual void clear_display() = 0;
  virtual void set_status_panels_enabled(bool enabled) = 0;
  virtual void process_pending_events() = 0;

  // Messages. The first is the program's own box (waits until closed); the second the
  // system's standard box with one OK button.
  virtual void show_message_box(std::string_view text, std::string_view caption) = 0;
  virtual void show_system_message(std::string_view text, std::string_view caption) = 0;
};

}  // namespace hxt
