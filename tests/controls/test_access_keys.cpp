/*
 * Checks assign_access_keys on a dialog of captioned controls. Each caption that gets a free
 * letter must show Alt plus that letter in both its accessible description and its tooltip.
 * Pressing that combination must move focus to the control and activate it. Captions with no
 * letter left, or with a mnemonic of their own, are left untouched.
 */
#include "controls/access_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace hxt {
namespace {

// A dialog as the program's are made: fixed captions, one of which carries its own mnemonic.
struct Dialog {
  QDialog dialog;
  QLabel* file_label = new QLabel(QStringLiteral("Datalog File: "), &dialog);
  QLineEdit* file = new QLineEdit(&dialog);
  QCheckBox* enable = new QCheckBox(QStringLiteral("Enable Data Logging"), &dialog);
  QRadioButton* five = new QRadioButton(QStringLiteral("5 A"), &dialog);
  QRadioButton* one = new QRadioButton(QStringLiteral("1 A"), &dialog);
  // Its own &R mnemonic claims R, which is why "Remember" cannot use it.
  QCheckBox* reconnect = new QCheckBox(QStringLiteral("&Reconnect automatically"), &dialog);
  QCheckBox* remember = new QCheckBox(QStringLiteral("Remember"), &dialog);
  QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  QPushButton* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);

  Dialog() {
    // With the buddy set, the label's key focuses the line edit, which is why the D case expects
    // focus on file rather than on the label.
    file_label->setBuddy(file);
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* w : std::initializer_list<QWidget*>{file_label, file, enable, five, one,
                                                      reconnect, remember, ok, cancel}) {
      layout->addWidget(w);
    }
    // Keys are assigned only after every child exists, and the dialog is made active so Alt key
    // clicks reach its shortcuts.
    assign_access_keys(&dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
  }
};

TEST(AccessKeys, EachCaptionGetsAFreeLetterThatReachesItsControl) {
  Dialog d;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dialog));
  struct Case {
    Qt::Key key;
    QWidget* described;
    QWidget* focused;
    std::function<bool()> pressed;
  };
  const Case cases[] = {
      {Qt::Key_D, d.file_label, d.file, [] { return true; }},
      {Qt::Key_E, d.enable, d.enable, [&] { return d.enable->isChecked(); }},
      {Qt::Key_A, d.five, d.five, [&] { return d.five->isChecked(); }},
      // R and E are taken: "Remember" gets its third letter.
      {Qt::Key_M, d.remember, d.remember, [&] { return d.remember->isChecked(); }},
      {Qt::Key_O, d.ok, d.ok, [&] { return d.dialog.isVisible(); }},
      {Qt::Key_C, d.cancel, d.cancel, [&] { return d.dialog.isVisible(); }},
  };
  for (const Case& c : cases) {
    // The expected text is the platform's native spelling of the key sequence, the form the
    // description and tooltip must both carry.
    const QString name = QKeySequence(Qt::ALT | c.key).toString(QKeySequence::NativeText);
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(c.described->accessibleDescription(), name);
    EXPECT_EQ(c.described->toolTip(), name);
    QTest::keyClick(&d.dialog, c.key, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), c.focused);
    EXPECT_TRUE(c.pressed());
  }
  // "1 A" has no letter left; the caption's own mnemonic is left to Qt.
  EXPECT_TRUE(d.one->accessibleDescription().isEmpty());
  EXPECT_TRUE(d.reconnect->accessibleDescription().isEmpty());
  // One shortcut per row of the table, so the two skipped captions created none.
  EXPECT_EQ(d.dialog.findChildren<QShortcut*>().size(), 6);
}

TEST(AccessKeys, ADisabledControlIgnoresItsKey) {
  Dialog d;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dialog));
  // The control is disabled after its key was assigned, and Alt+E must still leave the box
  // unchecked.
  d.enable->setEnabled(false);
  QTest::keyClick(&d.dialog, Qt::Key_E, Qt::AltModifier);
  EXPECT_FALSE(d.enable->isChecked());
}

}  // namespace
}  // namespace hxt
