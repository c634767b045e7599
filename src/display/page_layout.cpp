#include "display/page_layout.h"

#include <algorithm>
#include <span>

#include "display/page_rows.h"

namespace hxt {
namespace {

// Offset that centres inner in outer; the division rounds toward zero.
int centred(int outer, int inner) {
  return (outer - inner) / 2;
}

int line_top(int gap, int pitch, int line) {
  return gap + line * pitch;
}

int bottom_of(const QRect& r) {
  return r.y() + r.height();
}

int right_of(const QRect& r) {
  return r.x() + r.width();
}

// The bottom of the lowest row plus the gap: every column of a page gets this height.
int page_height(std::span<const PageRow> rows, int gap, int pitch, int row_height) {
  int bottom = 0;
  for (const PageRow& row : rows) {
    bottom = std::max(bottom, line_top(gap, pitch, row.line) + row_height);
  }
  return bottom + gap;
}

// The caption runs from the left gap to one gap short of its value field.
RowRects row_rects(const QRect& value, int gap) {
  return {QRect(gap, value.y(), value.x() - 2 * gap, value.height()), value};
}

std::vector<QRect> heading_rects(std::span<const PageHeading> headings,
                                 const std::vector<QSize>& sizes, int column_width, int gap,
                                 int pitch, int row_height) {
  std::vector<QRect> rects;
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const QSize size = i < sizes.size() ? sizes[i] : QSize();
    rects.emplace_back(centred(column_width, size.width()), line_top(gap, pitch, headings[i].line),
                       size.width(), std::max(row_height, size.height()));
  }
  return rects;
}

}  // namespace

MainPageGeometry layout_main_page(const MainMeasures& m, int row_gap, int current_window_width) {
  const int a = row_gap;
  const int h = m.row_height;
  const int p = h + a;

  MainPageGeometry g;
  g.row_height = h;
  g.pitch = p;

  const int narrow_left = m.caption_width + 3 * a;
  const int value_right = narrow_left + m.narrow_width;
  g.column_width = value_right + a;
  g.height = page_height(main_rows(), a, p, h);
  // The window grows where three columns or the status bar's texts would not fit.
  g.client_width = std::max({current_window_width, minimum_window_width, m.minimum_width,
                             static_cast<int>(main_column_count) * g.column_width});
  g.column_left = {0, centred(g.client_width, g.column_width), g.client_width - g.column_width};

  for (const PageRow& row : main_rows()) {
    const int top = line_top(a, p, row.line);
    const QRect value = row.width == FieldWidth::Narrow
                            ? QRect(narrow_left, top, m.narrow_width, h)
                            : QRect(value_right - m.wide_width, top, m.wide_width, h);
    g.rows.push_back(row_rects(value, a));
  }
  g.headings = heading_rects(main_headings(), m.headings, g.column_width, a, p, h);

  // Right column: the port group at the top, the Details button at the bottom, the colour
  // panel between them.
  const int col = g.column_width;
  const int group_width = col - 2 * a;
  const int line_height = std::max(m.combo_height, m.com_label.height());
  const int line = m.group_top;
  g.com_label = QRect(a, line + centred(line_height, m.com_label.height()), m.com_label.width(),
                      m.com_label.height());
  const int comport_left = a + m.com_label.width() + a;
  g.comport = QRect(comport_left, line + centred(line_height, m.combo_height),
                    group_width - a - comport_left, m.combo_height);
  const int comm_width = group_width - 2 * a;
  g.comm_button =
      QRect(centred(group_width, comm_width), line + line_height + a, comm_width, m.button_height);
  g.communications = QRect(centred(col, group_width), a, group_width, bottom_of(g.comm_button) + a);

  // The row of the Details button: Trends takes its natural width at the right, Details the
  // rest.
  const int row_width = col - 4 * a;
  const int trends_width = std::min(m.trends_width, (row_width - a) / 2);
  const int row_top = g.height - a - m.button_height;
  g.details_button =
      QRect(centred(col, row_width), row_top, row_width - a - trends_width, m.button_height);
  g.trends_button = QRect(right_of(g.details_button) + a, row_top, trends_width, m.button_height);

  const int panel_top = bottom_of(g.communications) + a;
  g.color_panel = QRect(centred(col, col), panel_top, col, g.details_button.y() - a - panel_top);
  const int picker_left = 2 + m.color_label_width + 10;
  const int panel_pitch = m.combo_height + a;
  for (int i = 0; i < 4; ++i) {
    const int top = a + i * panel_pitch;
    g.color_labels[i] = QRect(2, top, m.color_label_width, m.combo_height);
    g.color_pickers[i] =
        QRect(picker_left, top, g.color_panel.width() - 5 - picker_left, m.combo_height);
  }
  const int hide_width = g.color_panel.width() - 2 * a;
  g.hide_button = QRect(centred(g.color_panel.width(), hide_width), a + 4 * panel_pitch, hide_width,
                        m.button_height);
  return g;
}

DetailsPageGeometry layout_details_page(const DetailsMeasures& m, int row_gap,
                                        int current_window_width) {
  const int a = row_gap;
  const int h = m.row_height;
  const int p = h + a;

  DetailsPageGeometry g;
  g.row_height = h;
  g.pitch = p;

  const int w1 = m.caption_width + m.narrow_width + 3 * a;
  const int w2 = m.meter_caption_width + m.wide_width + 3 * a;
  g.column_width = std::max({w1, w2, current_window_width / 4});
  // The window keeps its width when four columns would be narrower; it grows where the
  // status bar's texts would not fit.
  g.client_width = std::max({static_cast<int>(details_column_count) * g.column_width,
                             current_window_width, minimum_window_width, m.minimum_width});
  for (int k = 0; k < 4; ++k) g.column_left[k] = g.client_width * k / 4;
  g.height = page_height(details_rows(), a, p, h);

  const int col = g.column_width;
  for (const PageRow& row : details_rows()) {
    const int width = row.width == FieldWidth::Narrow ? m.narrow_width : m.wide_width;
    g.rows.push_back(row_rects(QRect(col - a - width, line_top(a, p, row.line), width, h), a));
  }
  g.headings = heading_rects(details_headings(), m.headings, col, a, p, h);
  for (const PageHeading& heading : details_headings()) {
    g.markers.push_back(heading.marker.empty()
                            ? QRect()
                            : QRect(a, line_top(a, p, heading.line), marker_size, marker_size));
  }

  g.legend_image = QRect(a, g.height - a - marker_size, marker_size, marker_size);
  const int legend_left = a + marker_size + a;
  g.legend_text =
      QRect(legend_left, g.height - a - m.legend_height, col - a - legend_left, m.legend_height);

  const int button_width = col - 4 * a;
  g.return_button = QRect(centred(col, button_width), g.height - a - m.button_height, button_width,
                          m.button_height);
  // Column 4's last lines hold no row that is ever shown.
  g.trends_button = g.return_button.translated(0, -(m.button_height + a));
  return g;
}

namespace {

// Shares of the status bar rows in hundredths, so that rounding toward zero is exact.
constexpr std::array<int, status_upper_count> upper_share{22, 13, 24, 14, 14, 13};
constexpr std::array<int, status_lower_count> lower_share{10, 14, 14, 20, 14, 14, 14};
constexpr int status_edge = 2;
constexpr int status_gap = 2;

// Client width less the edges and the gaps between a row's panels.
template <std::size_t N>
constexpr int row_spacing() {
  return 2 * status_edge + (static_cast<int>(N) - 1) * status_gap;
}

}  // namespace

StatusBarGeometry layout_status_bar(int client_width, int panel_height) {
  constexpr int edge = status_edge;
  constexpr int gap = status_gap;

  StatusBarGeometry g;
  const auto place = [&]<std::size_t N>(std::array<QRect, N>& rects,
                                        const std::array<int, N>& shares, int top) {
    const int usable = client_width - row_spacing<N>();
    int left = edge;
    for (std::size_t i = 0; i < shares.size(); ++i) {
      const int width = std::max(0, shares[i] * usable / 100);
      rects[i] = QRect(left, top, width, panel_height);
      left += width + gap;
    }
  };
  place(g.upper, upper_share, edge);
  place(g.lower, lower_share, edge + panel_height + gap);
  g.height = edge + panel_height + gap + panel_height + edge;
  return g;
}

int status_bar_minimum_width(const std::array<int, status_upper_count>& upper,
                             const std::array<int, status_lower_count>& lower) {
  int minimum = 0;
  const auto fit = [&minimum]<std::size_t N>(const std::array<int, N>& needs,
                                             const std::array<int, N>& shares) {
    for (std::size_t i = 0; i < N; ++i) {
      // share * usable / 100 >= need  <=>  usable >= ceil(100 * need / share)
      const int usable = (100 * needs[i] + shares[i] - 1) / shares[i];
      minimum = std::max(minimum, usable + row_spacing<N>());
    }
  };
  fit(upper, upper_share);
  fit(lower, lower_share);
  return minimum;
}

}  // namespace hxt
