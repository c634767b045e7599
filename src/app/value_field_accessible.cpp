/*
 * Gives value labels an accessible interface that screen readers can read as text. The name is the
 * caption from set_value_field_name, or the shown text when the caption is empty, and the value is
 * the shown text. The text interface reports the characters and where they sit on screen. A
 * property on the label records that the interface is registered, so it is registered only once
 * however often the label is named.
 */
#include "app/value_field_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

namespace hxt {
namespace {

constexpr char value_field_property[] = "hxt_value_field";

// Both interfaces read the label's current text: the widget side gives the name, value and role,
// and the text side answers character queries.
class ValueFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ValueFieldAccessible(QLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return label()->accessibleName().isEmpty() ? label()->text() : label()->accessibleName();
      case QAccessible::Value:
        return label()->text();
      default:
        return QAccessibleWidget::text(t);
    }
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // Read-only text: no selection, no cursor.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}

  QString text(int start, int end) const override {
    // end is exclusive, and mid clips a range that runs past the text.
    return label()->text().mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(label()->text().size()); }

  QRect characterRect(int offset) const override {
    const QString shown = label()->text();
    if (offset < 0 || offset >= shown.size()) return {};
    const QFontMetrics metrics = label()->fontMetrics();
    const QPoint origin = text_origin();
    // A character's left edge is the origin plus the width of the text before it. Example: with
    // origin x 10 and "12." before offset 3, at 7 px a character, x is 31.
    const int x = origin.x() + metrics.horizontalAdvance(shown.left(offset));
    const QRect local(x, origin.y(), metrics.horizontalAdvance(shown.at(offset)), metrics.height());
    // Accessibility works in screen coordinates, so the label-local rectangle is mapped to global.
    return QRect(label()->mapToGlobal(local.topLeft()), local.size());
  }

  int offsetAtPoint(const QPoint& point) const override {
    // A linear scan of characterRect, which is in screen coordinates, so point is compared in
    // those too.
    for (int i = 0; i < characterCount(); ++i) {
      if (characterRect(i).contains(point)) return i;
    }
    return -1;
  }

  void scrollToSubstring(int, int) override {}

  // Plain text: one run without attributes.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QLabel* label() const { return static_cast<QLabel*>(object()); }

  // Top-left of the centred text inside the field.
  QPoint text_origin() const {
    const QFontMetrics metrics = label()->fontMetrics();
    const QRect box = label()->contentsRect();
    const int width = metrics.horizontalAdvance(label()->text());
    // Matches centred text. Example: a 100 px box holding text 40 px wide puts the text at left +
    // 30.
    return {box.left() + (box.width() - width) / 2,
            box.top() + (box.height() - metrics.height()) / 2};
  }
};

}  // namespace

// Registered ahead of any query, so that Qt hands out this interface for the label instead of
// making its own.
void set_value_field_name(QLabel* field, const QString& caption) {
  // Every displayed packet passes here; a screen reader hears of a name only when it changes.
  if (field->accessibleName() != caption) field->setAccessibleName(caption);
  if (field->property(value_field_property).toBool()) return;
  field->setProperty(value_field_property, true);
  QAccessible::registerAccessibleInterface(new ValueFieldAccessible(field));
}

}  // namespace hxt
