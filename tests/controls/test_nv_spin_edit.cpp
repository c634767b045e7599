/*
 * Tests TNVSpinEdit, a number field with a units suffix and an up and down arrow pair. The fixture
 * sets the control up as a 5 to 5000 field in steps of 1, inside a dialog with a second field and
 * a default button. It records the OnChange, OnUpButtonPress and OnDownButtonPress callbacks in
 * events in the order they fire. Each test types, presses keys, clicks arrows or moves focus, then
 * checks the stored value, the shown text and the event list together.
 */
#include "controls/nv_spin_edit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/qt_print.h"

namespace hxt {
namespace {

using Events = std::vector<std::string>;

// A dialog holding the field as the earth-fault CT dialog creates it, a second field to move the
// focus to, and a default button that must not see the Enter the field consumes.
class SpinEdit : public ::testing::Test {
 protected:
  // The value is set before its minimum. Setters do not clamp, so this order does not change the
  // shown 5 A.
  void SetUp() override {
    host.resize(300, 120);
    spin = new TNVSpinEdit(&host);
    spin->setObjectName(QStringLiteral("CT_Primary_E"));
    spin->move(10, 10);
    spin->SetValue(5.0);
    spin->SetUnits(QStringLiteral(" A"));
    spin->SetIncrement(1.0);
    spin->SetMin(5.0);
    spin->SetMax(5000.0);
    other = new QLineEdit(&host);
    other->move(10, 50);
    ok = new QPushButton(QStringLiteral("OK"), &host);
    ok->setDefault(true);
    ok->move(150, 50);
    QObject::connect(ok, &QPushButton::clicked, [this] { ++ok_clicks; });
    // Callbacks are attached only after every setter, so building the control records nothing.
    spin->OnChange = [this](TNVSpinEdit* sender) { record(sender, "change"); };
    spin->OnUpButtonPress = [this](TNVSpinEdit* sender) { record(sender, "up"); };
    spin->OnDownButtonPress = [this](TNVSpinEdit* sender) { record(sender, "down"); };
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    spin->setFocus(Qt::OtherFocusReason);
    // Focusing the control must land in its edit field, which the typing helpers rely on.
    ASSERT_TRUE(edit()->hasFocus());
  }

  void record(TNVSpinEdit* sender, const char* what) {
    EXPECT_EQ(sender, spin);
    events.emplace_back(what);
  }

  QLineEdit* edit() const { return spin->edit_field(); }

  // Replaces the field's text by typing, as a user does.
  void type(const QString& text) {
    // Ctrl+A selects the whole text, so the typed keys replace it instead of adding to it.
    QTest::keyClick(edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit(), text);
  }

  void configure(double min, double max, double increment, bool wrap, double value) {
    spin->SetMin(min);
    spin->SetMax(max);
    spin->SetIncrement(increment);
    spin->SetWrapValue(wrap);
    spin->SetValue(value);
    // Events are cleared last, so only what the test does afterwards is recorded.
    events.clear();
  }

  QDialog host;
  TNVSpinEdit* spin = nullptr;
  QLineEdit* other = nullptr;
  QPushButton* ok = nullptr;
  int ok_clicks = 0;
  Events events;
};

TEST_F(SpinEdit, NewControlIsSeventyByTwentyOneAndShowsFiveAmperes) {
  EXPECT_EQ(spin->size(), QSize(70, 21));
  EXPECT_EQ(edit()->text(), QStringLiteral("5 A"));
  EXPECT_TRUE(events.empty());
}

TEST_F(SpinEdit, EnterReadsTheTypedNumberClampsItAndReportsOnlyARealChange) {
  struct Case {
    const char* typed;
    double value;
    const char* shown;
    bool change;
  };
  // Worked rows: 12.7 is kept as a float and shown as 13 A. 9000 and 1e9 clamp to 5000. 3 and -7
  // clamp to 5, equal to the old value, so no change fires. Leading spaces and the units suffix
  // are accepted.
  for (const Case& c : {Case{"12.7", double(12.7f), "13 A", true}, Case{"3", 5, "5 A", false},
                        Case{"9000", 5000, "5000 A", true}, Case{"abc", 5, "5 A", false},
                        Case{"  42 A", 42, "42 A", true}, Case{"nan", 5, "5 A", false},
                        Case{"1e9", 5000, "5000 A", true}, Case{"-7", 5, "5 A", false}}) {
    configure(5, 5000, 1, false, 5);
    type(QString::fromLatin1(c.typed));
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_EQ(spin->GetValue(), c.value) << c.typed;
    EXPECT_EQ(edit()->text(), QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_EQ(events, c.change ? Events{"change"} : Events{}) << c.typed;
  }
  // The field consumes Enter: the dialog's default button never fires and the dialog stays open.
  EXPECT_EQ(ok_clicks, 0);
  EXPECT_TRUE(host.isVisible());
}

TEST_F(SpinEdit, LineFeedActsAsEnter) {
  type(QStringLiteral("12"));
  // Ctrl+J carrying a line-feed character.
  QTest::sendKeyEvent(QTest::Click, edit(), Qt::Key_J, QStringLiteral("\n"), Qt::ControlModifier);
  EXPECT_EQ(spin->GetValue(), 12);
  EXPECT_EQ(edit()->text(), QStringLiteral("12 A"));
  EXPECT_EQ(events, Events{"change"});
}

TEST_F(SpinEdit, EscapeRestoresTheShownValueAndIsPassedOn) {
  type(QStringLiteral("77"));
  QTest::keyClick(edit(), Qt::Key_Escape);
  EXPECT_EQ(edit()->text(), QStringLiteral("5 A"));
  EXPECT_EQ(spin->GetValue(), 5);
  EXPECT_TRUE(events.empty());
  // The dialog saw the Escape and cancelled.
  EXPECT_FALSE(host.isVisible());
  EXPECT_EQ(host.result(), QDialog::Rejected);
}

TEST_F(SpinEdit, EnterOnUnchangedTextComparesAtSinglePrecision) {
  struct Case {
    double min;
    int precision;
    double value;
    const char* shown;
    double after;
    bool change;
  };
  // 0.1 read back becomes the float 0.1, which compares equal at single precision, so no change
  // fires. 7.4 is shown as 7 A and reads back as 7, which is a real change.
  for (const Case& c :
       {Case{5, 0, 5, "5 A", 5, false}, Case{0, 1, 0.1, "0.1 A", double(0.1f), false},
        Case{5, 0, 7.4, "7 A", 7, true}}) {
    // Precision is set before configure so the value is formatted with it.
    spin->SetPrecision(c.precision);
    configure(c.min, 5000, 1, false, c.value);
    EXPECT_EQ(edit()->text(), QString::fromLatin1(c.shown)) << c.value;
    EXPECT_EQ(spin->GetValue(), c.value);
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_EQ(spin->GetValue(), c.after) << c.value;
    EXPECT_EQ(events, c.change ? Events{"change"} : Events{}) << c.value;
  }
}

TEST_F(SpinEdit, SettersNeitherClampNorNotifyUntilTheNextRead) {
  spin->SetValue(9999);
  EXPECT_EQ(edit()->text(), QStringLiteral("9999 A"));
  EXPECT_EQ(spin->GetValue(), 9999);
  spin->SetValue(100);
  // Raising the minimum above the stored 100 leaves the value alone until Enter reads the text,
  // clamps it to 200 and reports one change.
  spin->SetMin(200);
  EXPECT_EQ(spin->GetValue(), 100);
  EXPECT_EQ(edit()->text(), QStringLiteral("100 A"));
  EXPECT_TRUE(events.empty());
  QTest::keyClick(edit(), Qt::Key_Return);
  EXPECT_EQ(spin->GetValue(), 200);
  EXPECT_EQ(edit()->text(), QStringLiteral("200 A"));
  EXPECT_EQ(events, Events{"change"});
}

TEST_F(SpinEdit, ArrowClicksStepWrapOrStopAndAlwaysNotifyChangeFirst) {
  struct Case {
    double min, max, increment;
    bool wrap;
    double start;
    bool up;
    double expected;
  };
  // Traced: from 8, a step up by 4 gives 12, past 10, so with wrap it goes to the minimum 1 and
  // without wrap it stops at 10. From 4, a step down by 4 gives 0, below 1, so it wraps to 10. A
  // click at a limit that cannot move still reports change, then up or down.
  for (const Case& c :
       {Case{5, 5000, 1, false, 5000, true, 5000}, Case{5, 5000, 1, true, 5000, true, 5},
        Case{1, 10, 4, true, 8, true, 1}, Case{1, 10, 4, false, 8, true, 10},
        Case{5, 5000, 1, false, 4999, true, 5000}, Case{5, 5000, 1, false, 5, false, 5},
        Case{5, 5000, 1, true, 5, false, 5000}, Case{5, 5000, 1, false, 6, false, 5},
        Case{1, 10, 4, true, 4, false, 10}}) {
    configure(c.min, c.max, c.increment, c.wrap, c.start);
    QTest::mouseClick(c.up ? spin->up_button() : spin->down_button(), Qt::LeftButton);
    EXPECT_EQ(spin->GetValue(), c.expected) << c.start << (c.up ? " up" : " down");
    EXPECT_EQ(edit()->text(), QString::number(c.expected) + QStringLiteral(" A"));
    EXPECT_EQ(events, (Events{"change", c.up ? "up" : "down"})) << c.start;
  }
}

TEST_F(SpinEdit, TypedTextIsTakenByTheNextArrowClick) {
  type(QStringLiteral("20"));
  // The typed 20 is read first and then stepped to 21, and only the last two events are compared.
  QTest::mouseClick(spin->up_button(), Qt::LeftButton);
  EXPECT_EQ(spin->GetValue(), 21);
  EXPECT_EQ(edit()->text(), QStringLiteral("21 A"));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(Events(events.end() - 2, events.end()), (Events{"change", "up"}));
}

TEST_F(SpinEdit, LeavingTheFieldReadsItOnceWithOneChange) {
  type(QStringLiteral("20"));
  // Tab moves focus to the up arrow, still inside the control, and that move reads the text once.
  // Tabbing on out of the control adds no second read or event.
  QTest::keyClick(edit(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), spin->up_button());
  EXPECT_EQ(spin->GetValue(), 20);
  EXPECT_EQ(edit()->text(), QStringLiteral("20 A"));
  EXPECT_EQ(events, Events{"change"});
  QTest::keyClick(spin->up_button(), Qt::Key_Tab);
  EXPECT_FALSE(spin->isAncestorOf(QApplication::focusWidget()));
  EXPECT_EQ(spin->GetValue(), 20);
  EXPECT_EQ(events, Events{"change"});
}

TEST_F(SpinEdit, LeavingTheControlFromTheArrowsReadsTheTextWithoutNotifying) {
  QTest::mouseClick(spin->up_button(), Qt::LeftButton);
  ASSERT_TRUE(spin->up_button()->hasFocus());
  events.clear();
  // setText changes the field without typing. Leaving the control from the arrows must still read
  // 30 but fire no OnChange.
  edit()->setText(QStringLiteral("30"));
  other->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(spin->GetValue(), 30);
  EXPECT_EQ(edit()->text(), QStringLiteral("30 A"));
  EXPECT_TRUE(events.empty());
}

TEST_F(SpinEdit, ArrowKeysAndSpaceWorkOnTheArrowPairButNotInTheField) {
  configure(5, 5000, 1, false, 10);
  QTest::keyClick(edit(), Qt::Key_Up);
  QTest::keyClick(edit(), Qt::Key_Down);
  EXPECT_EQ(spin->GetValue(), 10);
  EXPECT_TRUE(events.empty());

  // Traced: the click steps 10 to 9 and focuses the down arrow. Up on it gives 10, two Downs give
  // 8, and Space on the down arrow gives 7. The up click gives 8 and Space on it gives 9. Each
  // step adds change, then its direction.
  QTest::mouseClick(spin->down_button(), Qt::LeftButton);
  EXPECT_EQ(spin->GetValue(), 9);
  ASSERT_EQ(QApplication::focusWidget(), spin->down_button());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(spin->GetValue(), 10);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(spin->GetValue(), 8);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(spin->GetValue(), 7);

  QTest::mouseClick(spin->up_button(), Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), spin->up_button());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(spin->GetValue(), 9);
  EXPECT_EQ(events, (Events{"change", "down", "change", "up", "change", "down", "change", "down",
                            "change", "down", "change", "up", "change", "up"}));
}

TEST_F(SpinEdit, ArrowsRepeatAfterFourHundredThenEveryHundredMilliseconds) {
  for (QToolButton* button : {spin->up_button(), spin->down_button()}) {
    EXPECT_TRUE(button->autoRepeat());
    EXPECT_EQ(button->autoRepeatDelay(), 400);
    EXPECT_EQ(button->autoRepeatInterval(), 100);
  }
  EXPECT_EQ(spin->up_button()->accessibleName(), QStringLiteral("Up"));
  EXPECT_EQ(spin->down_button()->accessibleName(), QStringLiteral("Down"));
}

TEST_F(SpinEdit, ResizePlacesTheFieldAndTheArrowPair) {
  struct Case {
    QSize size;
    QRect edit, arrows, up, down;  // arrows in the control, up and down in the arrow pair
  };
  // Traced for 70 by 21: the field is 54 wide, then a one-pixel gap, then arrows 15 wide at x 55.
  // The up arrow is 10 high and the down arrow starts at 9, overlapping it by one pixel. GetWidth
  // reports one less than the width set.
  for (const Case& c :
       {Case{{70, 21}, {0, 0, 54, 21}, {55, 0, 15, 21}, {0, 0, 15, 10}, {0, 9, 15, 12}},
        Case{{100, 30}, {0, 0, 84, 30}, {85, 0, 15, 30}, {0, 0, 15, 15}, {0, 14, 15, 16}}}) {
    spin->SetWidth(c.size.width());
    spin->SetHeight(c.size.height());
    EXPECT_EQ(edit()->geometry(), c.edit);
    EXPECT_EQ(spin->up_button()->parentWidget()->geometry(), c.arrows);
    EXPECT_EQ(spin->up_button()->geometry(), c.up);
    EXPECT_EQ(spin->down_button()->geometry(), c.down);
    EXPECT_EQ(spin->GetWidth(), c.size.width() - 1);
    EXPECT_EQ(spin->GetHeight(), c.size.height());
  }
}

TEST_F(SpinEdit, ColoursAndFontGoToTheField) {
  spin->SetColorF(QColor(255, 255, 0));
  spin->SetFontColor(QColor(0, 0, 255));
  QFont big = spin->GetFont();
  big.setPointSize(14);
  spin->SetFont(big);
  // The background colour lands in the field's Base role and the font colour in its Text role.
  EXPECT_EQ(edit()->palette().color(QPalette::Base), QColor(255, 255, 0));
  EXPECT_EQ(edit()->palette().color(QPalette::Text), QColor(0, 0, 255));
  EXPECT_EQ(edit()->font().pointSize(), 14);
  EXPECT_EQ(spin->GetColorF(), QColor(255, 255, 0));
  EXPECT_EQ(spin->GetFontColor(), QColor(0, 0, 255));
}

TEST_F(SpinEdit, DisplayTypesFormatWithPrecisionAndReadBack) {
  struct Case {
    TNVSpinEdit::display_type_e type;
    int precision;
    double value;
    const char* units;
    const char* shown;
  };
  for (const Case& c : {Case{TNVSpinEdit::FLOAT, 2, 12.5, " A", "12.50 A"},
                        Case{TNVSpinEdit::EXPONENT, 2, 12.5, " A", "1.25e+01 A"},
                        Case{TNVSpinEdit::AUTO, 3, 12.5, "", "12.5"},
                        Case{TNVSpinEdit::AUTO, 2, 12345, " V", "1.2e+04 V"}}) {
    spin->SetDisplayType(c.type);
    spin->SetPrecision(c.precision);
    spin->SetUnits(QString::fromLatin1(c.units));
    configure(0, 1e6, 1, false, c.value);
    EXPECT_EQ(edit()->text(), QString::fromLatin1(c.shown));
    QTest::keyClick(edit(), Qt::Key_Return);
    // Reading back must give the float value of the shown number, so 1.2e+04 reads as 12000 rather
    // than the 12345 that was set.
    EXPECT_EQ(spin->GetValue(), QString::fromLatin1(c.shown).split(' ')[0].toFloat()) << c.shown;
  }
}

// A desktop language with a decimal comma must not change how the field writes and reads numbers.
TEST_F(SpinEdit, NumbersUseAPointWhateverTheDesktopLanguage) {
  QTemporaryDir locales;
  ASSERT_TRUE(locales.isValid());
  // Builds a German locale in a temporary directory and points LOCPATH at it, so setlocale can
  // find it without a system-wide install.
  const QString build = QStringLiteral("localedef -i de_DE -f UTF-8 '%1/de_DE.UTF-8' 2>/dev/null")
                            .arg(locales.path());
  if (std::system(build.toLocal8Bit().constData()) != 0) {
    GTEST_SKIP() << "cannot build the de_DE locale here (localedef or locale sources missing)";
  }
  qputenv("LOCPATH", locales.path().toLocal8Bit());
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  EXPECT_STREQ(probe, "2,5");  // the process really is in a decimal-comma language

  spin->SetPrecision(1);
  configure(0, 5000, 1, false, 12.5);
  // Both the written text and the parsed 7.5 are captured while the comma locale is active.
  const QString shown = edit()->text();
  type(QStringLiteral("7.5"));
  QTest::keyClick(edit(), Qt::Key_Return);
  const double typed = spin->GetValue();
  // The C locale and LOCPATH are restored before the checks, so the rest of the run is unaffected.
  std::setlocale(LC_ALL, "C");
  qunsetenv("LOCPATH");
  EXPECT_EQ(shown, QStringLiteral("12.5 A"));
  EXPECT_EQ(typed, 7.5);
}

TEST_F(SpinEdit, OverlongUnitsAreCutAtTheBufferWithoutBreakingACharacter) {
  // Each U+00B5 takes two bytes in UTF-8. 127 of them after "5 " would need 256 bytes, one over
  // the 255 the second case shows, so that whole character is dropped.
  spin->SetUnits(QStringLiteral(" ") + QString(200, QChar(0x00B5)));
  const QString shown = edit()->text();
  EXPECT_FALSE(shown.contains(QChar(QChar::ReplacementCharacter)));
  EXPECT_EQ(shown.toUtf8().size(), 254);  // "5 " and 126 two-byte characters; the 127th is cut
  EXPECT_TRUE(shown.startsWith(QStringLiteral("5 ") + QChar(0x00B5)));

  // With no leading space, 5 followed by 254 x's fills 255 characters, and Enter still reads 5
  // with no change.
  spin->SetUnits(QString(300, QLatin1Char('x')));
  EXPECT_EQ(edit()->text().size(), 255);
  QTest::keyClick(edit(), Qt::Key_Return);
  EXPECT_EQ(spin->GetValue(), 5);
  EXPECT_TRUE(events.empty());
}

TEST_F(SpinEdit, TypedInputStopsAtSixtyFourCharacters) {
  // Typing 70 digits keeps only the first 64.
  type(QString(70, QLatin1Char('1')));
  EXPECT_EQ(edit()->text(), QString(64, QLatin1Char('1')));
}

}  // namespace
}  // namespace hxt
