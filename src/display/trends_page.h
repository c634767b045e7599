#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "display/colors.h"
#include "display/trend_window.h"
#include "display/trends_toolbar.h"
#include "events/event.h"
#include "events/trend_store.h"

class QLabel;

namespace hxt {

class TrendStrip;

// How the strips are captioned and scaled: amperes and volts where the Main page shows them
// (a CT or a voltage chosen), percent otherwise; NGR or NER after the unit.
struct TrendUnits {
  int unit_variant = 0;
  bool current_in_amps = false;
  bool voltage_in_volts = false;

  bool operator==(const TrendUnits&) const = default;
};

// The Trends page: NGR current, NGR voltage and resistance change against wall-clock time in
// three strips, with the events on the same time axis. It draws what it is given and changes
// none of it: the store and the event list are read through const references that the owner
// keeps alive. It follows the newest data until the user pans or zooms (wheel, drag) and goes
// back with "Live"; "Pause" freezes the view while data keeps arriving.
class TrendsPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::size_t max_points = 2000;

  explicit TrendsPage(QWidget* parent = nullptr);
  ~TrendsPage() override;

  // The data to draw; both must outlive the page or be replaced before they go.
  void set_source(const TrendStore& store, const std::vector<Event>& events);
  void set_units(const TrendUnits& units);
  void set_colors(const ColorScheme& scheme);

  // New data: redraws when following the newest data and not paused. now_ms is the wall clock.
  void refresh(int64_t now_ms);
  // Redraws the span shown now, whatever the mode (after a new source or new units).
  void redraw();

  void set_span(TrendSpan span);
  // Follow the newest data again (also ends a pause).
  void go_live();
  void set_paused(bool paused);
  // Shows [from_ms, to_ms] and stops following.
  void show_range(int64_t from_ms, int64_t to_ms);

  const TrendUnits& units() const { return units_; }
  TrendSpan span() const { return window_.span; }
  bool following() const { return window_.following; }
  bool paused() const { return window_.paused; }
  int64_t view_from() const { return window_.range.from_ms; }
  int64_t view_to() const { return window_.range.to_ms; }
  const TrendView& shown() const { return shown_; }
  // Captions of the three strips as drawn, current first.
  std::array<QString, 3> captions() const;
  const TrendStrip* strip(std::size_t index) const { return strips_[index]; }

  // Export what is shown; an empty result means success, else the message to show.
  QString export_png(const QString& path);
  QString export_svg(const QString& path);
  QString export_csv(const QString& path) const;

 public slots:
  // Asks for a file name (a save dialog named "trends_export_dialog") and exports to it;
  // a failure is shown in a message box.
  void choose_export_file(ExportFormat format);

 signals:
  void span_chosen(TrendSpan span);
  void following_changed(bool following);
  void paused_changed(bool paused);
  void export_requested(ExportFormat format);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void update_buttons();
  void zoom(int64_t anchor_ms, double factor);
  void pan(int64_t delta_ms);
  void stop_following();
  void draw(int64_t from_ms, int64_t to_ms);
  std::size_t channel(std::size_t strip) const;

  const TrendStore* store_ = nullptr;
  const std::vector<Event>* events_ = nullptr;
  TrendUnits units_;
  ColorScheme scheme_;
  TrendWindow window_;
  TrendView shown_;

  TrendsToolbar* toolbar_ = nullptr;
  QWidget* charts_ = nullptr;
  QLabel* state_label_ = nullptr;
  std::array<TrendStrip*, 3> strips_{};
};

}  // namespace hxt
