/*
 * Tests the colour combo box. It offers named entries with swatches, one reusable custom entry for
 * unnamed colours, and a last entry that opens a colour dialog. color_changed fires only for
 * choices made through the widget. Dialog answers are queued on a zero timer before the key press,
 * because the press does not return until the dialog's modal loop ends.
 */
#include "display/color_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QTimer>
#include <functional>

namespace hxt {
namespace {

void press(QWidget* widget, Qt::Key key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  // sendEvent delivers synchronously, so the picker's reaction is visible when this returns.
  QApplication::sendEvent(widget, &event);
}

// Answers the colour dialog once it is up.
void answer_colour_dialog(std::function<void(QColorDialog*)> answer) {
  // If the colour dialog is not the active modal widget yet, the answer is queued again for the
  // next pass of the event loop.
  QTimer::singleShot(0, [answer] {
    if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
      answer(dialog);
    } else {
      answer_colour_dialog(answer);
    }
  });
}

class ColorPickerTest : public testing::Test {
 protected:
  ColorPickerTest() {
    QObject::connect(&picker, &ColorPicker::color_changed,
                     [this](const QColor& color) { chosen.push_back(color); });
  }

  ColorPicker picker;
  std::vector<QColor> chosen;
};

TEST_F(ColorPickerTest, NamedColoursWithSwatchesAndCustomLast) {
  EXPECT_EQ(picker.itemText(picker.count() - 1), "Custom...");
  EXPECT_EQ(picker.findText("transparent"), -1);
  const int red = picker.findText("red");
  ASSERT_GE(red, 0);
  EXPECT_EQ(picker.itemData(red).value<QColor>(), QColor(255, 0, 0));
  EXPECT_FALSE(picker.itemIcon(red).isNull());
}

TEST_F(ColorPickerTest, SetColorSelectsTheNamedEntryOrOneCustomEntry) {
  const int named_entries = picker.count();
  picker.set_color(QColor(192, 192, 192));
  EXPECT_EQ(picker.currentText(), "silver");
  EXPECT_EQ(picker.count(), named_entries);

  // An unnamed colour gets one entry labelled with its #rrggbb text. A second unnamed colour
  // reuses that entry, so the count grows by one only and Custom... stays last.
  picker.set_color(QColor(192, 220, 192));
  EXPECT_EQ(picker.currentText(), "#c0dcc0");
  EXPECT_EQ(picker.color(), QColor(192, 220, 192));
  EXPECT_EQ(picker.count(), named_entries + 1);

  picker.set_color(QColor(1, 2, 3));
  EXPECT_EQ(picker.color(), QColor(1, 2, 3));
  EXPECT_EQ(picker.count(), named_entries + 1);
  EXPECT_EQ(picker.itemText(picker.count() - 1), "Custom...");
  // set_color selects entries without emitting color_changed.
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ColorPickerTest, UserChoiceIsReported) {
  picker.set_color(QColor(0, 0, 0));
  // Down from black moves to the next entry. That entry must hold a different colour and is
  // reported once.
  press(&picker, Qt::Key_Down);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], picker.color());
  EXPECT_NE(picker.color(), QColor(0, 0, 0));
}

TEST_F(ColorPickerTest, CustomColourFromTheDialog) {
  picker.set_color(QColor(255, 255, 255));
  answer_colour_dialog([](QColorDialog* dialog) {
    dialog->setCurrentColor(QColor(12, 34, 56));
    dialog->accept();
  });
  // End selects Custom..., which opens the dialog queued above. 12, 34, 56 written in hex is
  // #0c2238.
  press(&picker, Qt::Key_End);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], QColor(12, 34, 56));
  EXPECT_EQ(picker.color(), QColor(12, 34, 56));
  EXPECT_EQ(picker.currentText(), "#0c2238");
}

TEST_F(ColorPickerTest, CancelledDialogKeepsTheColour) {
  picker.set_color(QColor(255, 255, 255));
  answer_colour_dialog([](QColorDialog* dialog) {
    dialog->setCurrentColor(QColor(12, 34, 56));
    dialog->reject();
  });
  press(&picker, Qt::Key_End);
  EXPECT_TRUE(chosen.empty());
  // A rejected dialog returns to the entry chosen before and reports nothing.
  EXPECT_EQ(picker.currentText(), "white");
  EXPECT_EQ(picker.color(), QColor(255, 255, 255));
}

}  // namespace
}  // namespace hxt
