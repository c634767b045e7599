/*
 * Makes a combo box of Qt's opaque named colours, each with an outlined swatch, followed by a
 * final "Custom..." entry that opens the colour dialog. A colour with no named entry goes into a
 * single custom entry, inserted just above "Custom..." and marked with custom_role; later custom
 * colours reuse it. current_color_index_ remembers the last real colour choice so that choosing
 * "Custom..." can restore it.
 */
#include "display/color_picker.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace hxt {
namespace {

// Marks the inserted custom entry, so it is told apart from a named entry that holds the same
// colour.
constexpr int custom_role = Qt::UserRole + 1;

// A 16 x 12 fill of the colour with a one-pixel black outline, so pale colours stay visible in the
// list.
QIcon swatch(const QColor& color) {
  QPixmap pixmap(16, 12);
  pixmap.fill(color);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
  return QIcon(pixmap);
}

}  // namespace

ColorPicker::ColorPicker(QWidget* parent) : QComboBox(parent) {
  for (const QString& name : QColor::colorNames()) {
    const QColor color(name);
    if (color.alpha() != 255) continue;  // "transparent" is no background
    addItem(swatch(color), name, color);
  }
  addItem(tr("Custom..."));
  view()->setTextElideMode(Qt::ElideNone);
  // Eliding is off, so the pop-up is widened to the longest name plus 24 pixels.
  view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
  connect(this, &QComboBox::activated, this, &ColorPicker::on_activated);
}

QColor ColorPicker::color() const {
  return currentData().value<QColor>();
}

// The custom entry, when present, sits second to last, just above "Custom..."; -1 until it is
// first created.
int ColorPicker::custom_entry_index() const {
  const int index = count() - 2;
  return index >= 0 && itemData(index, custom_role).toBool() ? index : -1;
}

void ColorPicker::set_color(const QColor& wanted) {
  // Named entries hold RGB colours, so the wanted colour is converted before comparing. The custom
  // entry is skipped, so a named match always wins.
  const QColor color = wanted.toRgb();
  for (int i = 0; i < dialog_entry_index(); ++i) {
    if (itemData(i).value<QColor>() == color && !itemData(i, custom_role).toBool()) {
      setCurrentIndex(i);
      current_color_index_ = i;
      return;
    }
  }
  // No named entry matched: the custom entry is reused, or created just before "Custom..." on
  // first use, so at most one exists.
  int index = custom_entry_index();
  if (index < 0) {
    index = dialog_entry_index();
    insertItem(index, QString());
    setItemData(index, true, custom_role);
  }
  setItemText(index, color.name());
  setItemIcon(index, swatch(color));
  setItemData(index, color);
  setCurrentIndex(index);
  current_color_index_ = index;
}

void ColorPicker::on_activated(int index) {
  if (index != dialog_entry_index()) {
    current_color_index_ = index;
    emit color_changed(color());
    return;
  }
  // The colour shown before "Custom..." was picked; the dialog opens with it.
  const QColor previous = itemData(current_color_index_).value<QColor>();
  setCurrentIndex(current_color_index_);  // a cancelled dialog leaves the old colour chosen
  const QColor chosen = QColorDialog::getColor(previous, this);
  // An invalid colour means the dialog was cancelled; the earlier selection is already restored
  // and nothing is emitted.
  if (!chosen.isValid()) return;
  set_color(chosen);
  emit color_changed(color());
}

}  // namespace hxt
