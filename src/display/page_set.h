#pragma once

#include <QSize>
#include <cstdint>

#include "display/colors.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

namespace hxt {

class DetailsPage;
class MainPage;
class StatusBar;

// The operations every displayed packet, unit change and page switch runs over both pages and
// the status bar together. The window owns the widgets; this only borrows them.
class PageSet {
 public:
  PageSet(MainPage& main_page, DetailsPage& details_page, StatusBar& status_bar);

  // Every value field of both pages from a converted record; the two rows marked with an
  // asterisk read "Not Configured" until their system parameter is chosen.
  void write_values(const StatusRecord& record, const WorkingSettings& settings);
  // "-----" in every value field of both pages, hidden ones included, and an empty version_P.
  void clear_display();
  // Captions and row visibility of a unit variant (0-2); any other variant changes nothing.
  // Does not bring the status bar up to date: call update_system_panels after it.
  void apply_variant_labels(int unit_variant);
  // Unit caption, voltage panel and CT panels. Drops a CT choice the unit cannot have
  // (ct_series back to 0, ct_selected cleared).
  void update_system_panels(int unit_variant, bool model_flag, WorkingSettings& settings,
                            int32_t resistor_multiplier);
  // Start-up captions of both pages and of the measuring labels.
  void set_base_captions();
  // "Firmware Version: %i" in version_P.
  void set_version_text(int32_t firmware_version);
  // "Packets: 0000000" in packetcount_P.
  void set_packet_count(int32_t packet_count);

  void apply_colors(const ColorScheme& scheme);

  // Lay out the page (the other page is left as it is; showing and hiding the pages is the
  // window's) and the status bar below it, for a window whose client area is now
  // current_width wide. The pages and the status bar must share one parent, whose client area
  // must then take the returned size.
  QSize apply_main_layout(int current_width);
  QSize apply_details_layout(int current_width);

 private:
  QSize place_status_bar(int page_height, int client_width);

  MainPage& main_;
  DetailsPage& details_;
  StatusBar& status_;
};

}  // namespace hxt
