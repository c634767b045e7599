#pragma once

#include <QColor>
#include <QComboBox>

namespace hxt {

// A drop-down of the named colours with swatches, plus "Custom..." through the colour dialog.
class ColorPicker : public QComboBox {
  Q_OBJECT

 public:
  explicit ColorPicker(QWidget* parent = nullptr);

  QColor color() const;
  // Selects the named entry of that colour, else a custom entry holding it; emits nothing.
  void set_color(const QColor& color);

 signals:
  // The user chose a colour from the list or the dialog.
  void color_changed(const QColor& color);

 private:
  void on_activated(int index);
  int custom_entry_index() const;
  int dialog_entry_index() const { return count() - 1; }

  int current_color_index_ = 0;
};

}  // namespace hxt
