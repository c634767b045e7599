#pragma once

#include <QWidget>

#include "display/trend_window.h"

class QButtonGroup;
class QPushButton;

namespace hxt {

enum class ExportFormat { Png, Svg, Csv };

// The row of buttons above the trend strips: the spans, "Live", "Pause" and the exports. It
// reports clicks and shows the window it is given; the page decides.
class TrendsToolbar : public QWidget {
  Q_OBJECT

 public:
  explicit TrendsToolbar(QWidget* parent = nullptr);

  // Checks the span, enables "Live" unless following live, sets "Pause" without a signal.
  void show_window(const TrendWindow& window);

 signals:
  void span_clicked(TrendSpan span);
  void live_clicked();
  void pause_toggled(bool paused);
  void export_requested(ExportFormat format);

 private:
  QButtonGroup* span_buttons_ = nullptr;
  QPushButton* live_button_ = nullptr;
  QPushButton* pause_button_ = nullptr;
};

}  // namespace hxt
