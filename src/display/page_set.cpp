/*
 * Fans each display operation out over the Main page, the Details page and the status bar, which
 * it holds by reference. Values, clearing, captions and variants go through the row_widgets
 * helpers on each page's rows(), while the status bar's panels are set here from the working
 * settings. A layout call measures the widgets, hands the measures to the page's layout function
 * and applies the result with the page at the origin. It then stacks the status bar under the page
 * and returns the client size the caller must give the common parent.
 */
#include "display/page_set.h"

#include <QComboBox>
#include <QLabel>

#include "display/details_page.h"
#include "display/main_page.h"
#include "display/page_layout.h"
#include "display/panel_button.h"
#include "display/qt_text.h"
#include "display/row_widgets.h"
#include "display/status_bar.h"
#include "display/value_tables.h"

namespace hxt {
namespace {

// These are sample texts whose rendered sizes set the Details page's caption, meter-caption,
// narrow-value and wide-value widths; they are measured with the Main page's measuring calls.
const QString longest_caption = QStringLiteral("GF Trip Level (% CT Rating)");
const QString longest_meter_caption = QStringLiteral("*NGR Voltage (V)");
const QString narrow_value = QStringLiteral(" 750 mA ");
const QString wide_value = QStringLiteral(" Not Configured ");

}  // namespace

PageSet::PageSet(MainPage& main_page, DetailsPage& details_page, StatusBar& status_bar)
    : main_(main_page), details_(details_page), status_(status_bar) {}

// The hxt:: prefix is needed because the member of the same name hides the free function from
// unqualified lookup.
void PageSet::write_values(const StatusRecord& record, const WorkingSettings& settings) {
  hxt::write_values(main_.rows(), record, settings);
  hxt::write_values(details_.rows(), record, settings);
}

void PageSet::clear_display() {
  clear_values(main_.rows());
  clear_values(details_.rows());
  // The packet count panel is left as it is.
  status_.version_P->clear();
}

void PageSet::apply_variant_labels(int unit_variant) {
  // Without this guard an unknown variant would hide every row, since shown_for_variant returns
  // false outside 0-2.
  if (unit_variant < 0 || unit_variant > 2) return;
  apply_variant(main_.rows(), unit_variant);
  apply_variant(details_.rows(), unit_variant);
}

void PageSet::update_system_panels(int unit_variant, bool model_flag, WorkingSettings& settings,
                                   int32_t resistor_multiplier) {
  // When unit_name has no name for the pair, unit_P keeps its text.
  if (const auto name = unit_name(unit_variant, model_flag)) {
    status_.unit_P->setText(qt_text(*name));
  }

  if (settings.voltage_selected) {
    const int32_t setting = voltage_setting(unit_variant, settings.voltage);
    status_.voltage_P->setText(qt_text(vn_trip_level_text(setting, resistor_multiplier).view()));
  } else {
    status_.voltage_P->setText(QStringLiteral("Voltage Trip Level"));
  }

  // This runs before the CT panels and changes the caller's settings, so once an unusable CT is
  // dropped a later write_values shows "Not Configured" in the amperes rows.
  if (!ct_choice_allowed(unit_variant, model_flag, settings.ct_series)) {
    settings.ct_series = 0;
    settings.ct_selected = false;
  }

  if (!settings.ct_selected) {
    status_.efct_P->setText(QString());
    status_.ef_connection_P->setText(QStringLiteral("CT Selection"));
    status_.ct_secondary_P->setText(QString());
    status_.ct_primary_P->setText(QString());
    return;
  }
  // Series 0, 1 and 3 show only the CT name and blank the other three panels; series 2 also fills
  // the connection, secondary and primary panels from the settings.
  switch (settings.ct_series) {
    case 0:
    case 1:
    case 3:
      status_.efct_P->setText(qt_text(ct_name(settings.ct_series, model_flag)));
      status_.ef_connection_P->setText(QString());
      status_.ct_secondary_P->setText(QString());
      status_.ct_primary_P->setText(QString());
      break;
    case 2:
      status_.efct_P->setText(qt_text(ct_name(settings.ct_series, model_flag)));
      status_.ef_connection_P->setText(qt_text(ct_connection_text(settings.ef_connection)));
      status_.ct_secondary_P->setText(qt_text(ct_secondary_text(settings.ct_secondary)));
      status_.ct_primary_P->setText(qt_text(ct_primary_text(settings.ct_primary).view()));
      break;
    default:  // no such CT: the panels keep what they show
      break;
  }
}

void PageSet::set_base_captions() {
  // The hxt:: prefix again reaches the free function that this member's own name hides.
  hxt::set_base_captions(main_.rows());
  hxt::set_base_captions(details_.rows());
  main_.Long_Label->setText(longest_caption);
  main_.Long_ST->setText(QString::fromLatin1(not_configured_text));
}

void PageSet::set_version_text(int32_t firmware_version) {
  status_.version_P->setText(qt_text(firmware_version_text(firmware_version).view()));
}

void PageSet::set_packet_count(int32_t packet_count) {
  status_.packetcount_P->setText(qt_text(packet_count_text(packet_count).view()));
}

void PageSet::apply_colors(const ColorScheme& scheme) {
  main_.apply_colors(scheme);
  details_.apply_colors(scheme);
  status_.apply_colors(scheme);
}

QSize PageSet::apply_main_layout(int current_width) {
  MainMeasures m = main_.measure();
  // The status bar's minimum width replaces whatever measure() gave, so the layout is handed the
  // bar's width as the page's minimum.
  m.minimum_width = status_.minimum_width();
  const MainPageGeometry g = layout_main_page(m, main_row_gap, current_width);
  // The page sits at the parent's origin, so that placing the bar at the page's height puts it
  // straight below.
  main_.move(0, 0);
  main_.apply_geometry(g);
  return place_status_bar(g.height, g.client_width);
}

QSize PageSet::apply_details_layout(int current_width) {
  DetailsMeasures m = details_.measure_controls();
  // Caption and value widths come from the Main page's measuring calls, and the row height comes
  // from a value field holding not_configured_text.
  m.meter_caption_width = main_.measure_caption(longest_meter_caption).width();
  m.caption_width = main_.measure_caption(longest_caption).width();
  m.narrow_width = main_.measure_value(narrow_value).width();
  m.wide_width = main_.measure_value(wide_value).width();
  m.row_height = main_.measure_value(QString::fromLatin1(not_configured_text)).height();
  m.minimum_width = status_.minimum_width();

  DetailsPageGeometry g = layout_details_page(m, details_row_gap, current_width);
  // The legend wraps when its column is narrower than its text; the column does not depend
  // on the legend, so one more pass settles it.
  const int legend_height = details_.legend_height_for_width(g.legend_text.width());
  // The second pass runs at most once, and only when the wrapped height differs, so a legend that
  // fits on the first pass costs no relayout.
  if (legend_height != m.legend_height) {
    m.legend_height = legend_height;
    g = layout_details_page(m, details_row_gap, current_width);
  }
  details_.move(0, 0);
  details_.apply_geometry(g);
  return place_status_bar(g.height, g.client_width);
}

QSize PageSet::place_status_bar(int page_height, int client_width) {
  // The client height is the page's height plus whatever status_.place returns: a 300-pixel page
  // and a return of 24 give 324.
  return {client_width, page_height + status_.place(page_height, client_width)};
}

}  // namespace hxt
