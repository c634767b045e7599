#pragma once

#include <QFrame>

#include "display/colors.h"

class QLabel;
class QMouseEvent;
class QPushButton;

namespace hxt {

class ColorPicker;

// Color_P: the colour editor of the Main page. Hidden, it blends into the window; a double
// click on it shows the four pickers, and "Hide" puts them away again.
class ColorPanel : public QFrame {
  Q_OBJECT

 public:
  explicit ColorPanel(QWidget* parent = nullptr);

  // The four colours the pickers hold.
  ColorScheme scheme() const;
  // Sets the pickers without emitting colors_changed.
  void set_scheme(const ColorScheme& scheme);
  bool editor_visible() const { return editor_visible_; }

  QLabel* background_L = nullptr;
  QLabel* clickable_background_L = nullptr;
  QLabel* text_background_L = nullptr;
  QLabel* text_color_L = nullptr;
  ColorPicker* ColorBox1 = nullptr;
  ColorPicker* clickable_background_CB = nullptr;
  ColorPicker* text_background_CB = nullptr;
  ColorPicker* ColorBox4 = nullptr;
  QPushButton* hide_B = nullptr;

 public slots:
  void Panel2Click();  // show the editor: silver with a border
  void hide_BClick();  // hide it: the window's background colour, no border
  void ColorBox1Change();
  void clickable_background_CBChange();
  void text_background_CBChange();
  void ColorBox4Change();

 signals:
  // The user changed one of the four colours; the scheme holds all four.
  void colors_changed(const hxt::ColorScheme& scheme);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void set_editor_visible(bool visible);

  bool editor_visible_ = false;
};

}  // namespace hxt
