/*
 * Builds the Main page's colour editor: a frame holding four ColorPicker drop-downs with captions
 * and a Hide button. Each picker's color_changed reaches its own slot, which reads all four
 * pickers back through scheme() and emits colors_changed with the whole set. A left double-click
 * shows the editor and Hide hides it. Both go through set_editor_visible, the one place that
 * switches the nine child widgets and the frame's border and fill. While hidden, the frame is
 * filled with the background picker's colour, the same colour the scheme gives the window
 * background.
 */
#include "display/color_panel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <initializer_list>

#include "display/color_picker.h"
#include "display/field_style.h"

namespace hxt {
namespace {

// The fill while the editor is shown. It is fixed, so the editor stays silver whatever background
// the user picks.
const QColor editor_silver{192, 192, 192};

// Creates a picker under parent and sets it as the caption's buddy, so the caption is tied to the
// picker it names and passes focus to it.
ColorPicker* make_picker(QWidget* parent, const char* name, QLabel* caption) {
  auto* picker = new ColorPicker(parent);
  picker->setObjectName(QLatin1String(name));
  caption->setBuddy(picker);
  return picker;
}

}  // namespace

ColorPanel::ColorPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Color_P"));
  setAccessibleName(tr("Colours"));
  setAccessibleDescription(tr("Double-click to change the colours"));

  background_L = make_caption(this, QStringLiteral("background_L"), tr("Background"));
  clickable_background_L =
      make_caption(this, QStringLiteral("clickable_background_L"), tr("Clickable Areas"));
  text_background_L =
      make_caption(this, QStringLiteral("text_background_L"), tr("Data Background"));
  text_color_L = make_caption(this, QStringLiteral("text_color_L"), tr("Data Text"));
  ColorBox1 = make_picker(this, "ColorBox1", background_L);
  clickable_background_CB = make_picker(this, "clickable_background_CB", clickable_background_L);
  text_background_CB = make_picker(this, "text_background_CB", text_background_L);
  ColorBox4 = make_picker(this, "ColorBox4", text_color_L);
  hide_B = new QPushButton(tr("Hide"), this);
  hide_B->setObjectName(QStringLiteral("hide_B"));

  connect(ColorBox1, &ColorPicker::color_changed, this, &ColorPanel::ColorBox1Change);
  connect(clickable_background_CB, &ColorPicker::color_changed, this,
          &ColorPanel::clickable_background_CBChange);
  connect(text_background_CB, &ColorPicker::color_changed, this,
          &ColorPanel::text_background_CBChange);
  connect(ColorBox4, &ColorPicker::color_changed, this, &ColorPanel::ColorBox4Change);
  connect(hide_B, &QPushButton::clicked, this, &ColorPanel::hide_BClick);

  set_scheme(ColorScheme{});  // also puts the editor away
}

ColorScheme ColorPanel::scheme() const {
  return {ColorBox1->color(), clickable_background_CB->color(), text_background_CB->color(),
          ColorBox4->color()};
}

// set_color emits nothing, so loading a scheme never fires colors_changed. The closing call
// reapplies the current visibility so that, when hidden, the frame takes on the new background
// colour at once.
void ColorPanel::set_scheme(const ColorScheme& scheme) {
  ColorBox1->set_color(scheme.background);
  clickable_background_CB->set_color(scheme.clickable_background);
  text_background_CB->set_color(scheme.data_background);
  ColorBox4->set_color(scheme.data_text);
  set_editor_visible(editor_visible_);
}

void ColorPanel::Panel2Click() {
  set_editor_visible(true);
}

void ColorPanel::hide_BClick() {
  set_editor_visible(false);
}

// Only the background picker needs this refresh. Calling set_editor_visible with the unchanged
// state repaints the frame, which while hidden follows this picker's colour.
void ColorPanel::ColorBox1Change() {
  set_editor_visible(editor_visible_);
  emit colors_changed(scheme());
}

void ColorPanel::clickable_background_CBChange() {
  emit colors_changed(scheme());
}

void ColorPanel::text_background_CBChange() {
  emit colors_changed(scheme());
}

void ColorPanel::ColorBox4Change() {
  emit colors_changed(scheme());
}

// Only a left double-click opens the editor; the event is passed on to QFrame in every case.
void ColorPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Panel2Click();
  QFrame::mouseDoubleClickEvent(event);
}

void ColorPanel::set_editor_visible(bool visible) {
  // Stored first, because set_scheme and ColorBox1Change later reapply the state by passing
  // editor_visible_ back in.
  editor_visible_ = visible;
  for (QWidget* w : std::initializer_list<QWidget*>{
           background_L, clickable_background_L, text_background_L, text_color_L, ColorBox1,
           clickable_background_CB, text_background_CB, ColorBox4, hide_B}) {
    w->setVisible(visible);
  }
  if (visible) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    set_background_color(this, editor_silver);
  } else {
    setFrameStyle(QFrame::NoFrame);
    // Hidden, the frame takes the background picker's colour. For example, picking white there
    // while the editor is shown keeps the silver fill; after Hide, set_editor_visible(false) reads
    // white from ColorBox1 and the frame turns white.
    set_background_color(this, ColorBox1->color());
  }
}

}  // namespace hxt
