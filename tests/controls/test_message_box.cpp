/*
 * Tests the message box at three levels. layout_message_box turns measured text sizes and a button
 * set into rectangles, and TMessageBoxF builds a widget whose children sit at those rectangles.
 * ShowMessageBox runs that widget modally and returns the mr_ code of the button that closed it.
 * The layout tests pass fixed measures so their numbers can be traced by hand, the widget tests
 * measure real fonts, and the modal tests act on the open box through when_shown.
 */
#include "controls/message_box.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "support/qt_print.h"

namespace hxt {
namespace {

// Two lines joined by a newline, so the label must grow to two line heights without wrapping.
const QString comms_text =
    QStringLiteral("There were no communications for 30 seconds.\nThe unit has been disconnected.");
const QString comms_caption = QStringLiteral("Communications Error");

// Forty words, word0 to word39, joined by spaces. Trimming drops the last space, and the line is
// far wider than 380 pixels, so it must wrap.
QString long_line() {
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("word%1 ").arg(i);
  return text.trimmed();
}

// Client width is fixed at 400. wrapped_height is the text height at the wrapped width and only
// matters when the layout chooses to wrap.
MessageBoxMeasures measures(QSize natural, int wrapped_height, int button_set) {
  MessageBoxMeasures m;
  m.client_width = 400;
  m.text_natural = natural;
  m.text_wrapped_height = wrapped_height;
  m.button_set = button_set;
  return m;
}

TEST(LayoutMessageBox, ShortTextKeepsItsSizeCentredWithTheButtonsJustBelow) {
  // Traced: left 400/2 - 250/2 = 75, button panel top 16 + 34 - 1 + 3 = 52, client height 52 + 50
  // = 102, OK at 200 - 75/2 = 163. The 99 is ignored because nothing wraps.
  const MessageBoxLayout l = layout_message_box(measures({250, 34}, 99, buttons_ok));
  EXPECT_FALSE(l.wrap);
  EXPECT_EQ(l.text_L, QRect(75, 16, 250, 34));
  EXPECT_EQ(l.button_P, QRect(0, 52, 400, 50));
  EXPECT_EQ(l.client, QSize(400, 102));
  EXPECT_EQ(l.ok_B.rect, QRect(163, 12, 75, 25));
  EXPECT_TRUE(l.ok_B.visible);
  EXPECT_FALSE(l.cancel_B.visible);
  EXPECT_FALSE(l.yes_B.visible);
  EXPECT_FALSE(l.no_B.visible);
}

TEST(LayoutMessageBox, HalvesAreTruncatedBeforeSubtracting) {
  // 400/2 - 101/2 = 150, where (400-101)/2 would give 149.
  EXPECT_EQ(layout_message_box(measures({101, 17}, 17, buttons_ok)).text_L.left(), 150);
  // With width 393: 393/2 - 101/2 = 196 - 50 = 146, and the OK button's left is half the width
  // less half its 75-pixel width.
  MessageBoxMeasures narrow = measures({101, 17}, 17, buttons_ok);
  narrow.client_width = 393;
  const MessageBoxLayout l = layout_message_box(narrow);
  EXPECT_EQ(l.text_L.left(), 146);
  EXPECT_EQ(l.ok_B.rect.left(), 196 - 37);
}

// The limit is 400 - 20 = 380. A natural width of 380 stays on one line, while 381 or more wraps
// at left 10, with width 380 and the supplied wrapped height.
TEST(LayoutMessageBox, TextWiderThanTheClientLessTwentyWrapsAtExactlyThatWidth) {
  struct Case {
    int natural_width;
    bool wrap;
    QRect text;
  };
  for (const Case& c :
       {Case{380, false, QRect(10, 16, 380, 17)}, Case{381, true, QRect(10, 16, 380, 68)},
        Case{1200, true, QRect(10, 16, 380, 68)}}) {
    const MessageBoxLayout l = layout_message_box(measures({c.natural_width, 17}, 68, buttons_ok));
    EXPECT_EQ(l.wrap, c.wrap) << c.natural_width;
    EXPECT_EQ(l.text_L, c.text) << c.natural_width;
    EXPECT_EQ(l.button_P.top(), c.text.bottom() + 3) << c.natural_width;
    EXPECT_EQ(l.client.height(), l.button_P.bottom() + 1) << c.natural_width;
  }
}

TEST(LayoutMessageBox, ButtonSetsPlaceAndHideTheButtons) {
  struct Case {
    int set;
    int ok, cancel, yes, no;  // left edges, -1 for hidden
  };
  // Any set other than the three named ones, here 2, 3 and -1, shows all four buttons in one row.
  for (const Case& c :
       {Case{buttons_ok, 163, -1, -1, -1}, Case{buttons_ok_cancel, 100, 225, -1, -1},
        Case{buttons_yes_no, -1, -1, 100, 225}, Case{2, 8, 110, 220, 322},
        Case{3, 8, 110, 220, 322}, Case{-1, 8, 110, 220, 322}}) {
    const MessageBoxLayout l = layout_message_box(measures({200, 17}, 17, c.set));
    const auto left = [](const ButtonPlace& p) { return p.visible ? p.rect.left() : -1; };
    EXPECT_EQ(left(l.ok_B), c.ok) << c.set;
    EXPECT_EQ(left(l.cancel_B), c.cancel) << c.set;
    EXPECT_EQ(left(l.yes_B), c.yes) << c.set;
    EXPECT_EQ(left(l.no_B), c.no) << c.set;
    for (const ButtonPlace* p : {&l.ok_B, &l.cancel_B, &l.yes_B, &l.no_B}) {
      EXPECT_EQ(p->rect.top(), 12);
      EXPECT_EQ(p->rect.size(), QSize(75, 25));
    }
  }
}

TEST(MessageBoxF, CommunicationsNoticeIsFourHundredWideWithOneCentredOk) {
  QWidget owner;
  TMessageBoxF box(comms_text, &owner, buttons_ok, comms_caption);
  EXPECT_EQ(box.windowTitle(), comms_caption);
  EXPECT_EQ(box.width(), 400);
  EXPECT_EQ(box.parentWidget(), &owner);
  EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(box.windowFlags() & Qt::WindowSystemMenuHint);

  QLabel* text = box.findChild<QLabel*>(QStringLiteral("text_L"));
  ASSERT_EQ(text, box.text_L);
  EXPECT_EQ(text->text(), comms_text);
  EXPECT_FALSE(text->wordWrap());
  EXPECT_TRUE(text->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(text->y(), 16);
  // The widget centres the label with the same truncated halving as layout_message_box.
  EXPECT_EQ(text->x(), 200 - text->width() / 2);
  // Two text lines make one label two lines high, each line centred in it.
  const QFontMetrics fm(text->font());
  EXPECT_GE(text->height(), 2 * fm.height());
  EXPECT_LT(text->height(), 3 * fm.height());
  // Measuring with flags 0 treats each newline as a line break, so the label is exactly as wide as
  // its longest line.
  EXPECT_EQ(text->width(), fm.size(0, comms_text).width());

  EXPECT_EQ(box.button_P->geometry(), QRect(0, text->geometry().bottom() + 3, 400, 50));
  EXPECT_EQ(box.height(), box.button_P->geometry().bottom() + 1);
  EXPECT_EQ(box.ok_B->geometry(), QRect(163, 12, 75, 25));
  EXPECT_FALSE(box.ok_B->isHidden());
  EXPECT_TRUE(box.cancel_B->isHidden());
  EXPECT_TRUE(box.yes_B->isHidden());
  EXPECT_TRUE(box.no_B->isHidden());
  EXPECT_TRUE(box.memo_E->isHidden());
  EXPECT_TRUE(box.ProgressBar1->isHidden());
}

TEST(MessageBoxF, TakesTheOwnersBackgroundColour) {
  QWidget owner;
  QPalette coloured = owner.palette();
  coloured.setColor(QPalette::Window, QColor(0, 128, 128));
  owner.setPalette(coloured);
  TMessageBoxF box(comms_text, &owner, buttons_ok, comms_caption);
  EXPECT_EQ(box.palette().color(QPalette::Window), QColor(0, 128, 128));
}

TEST(MessageBoxF, LongLineWrapsInsideClientWidthLessTwentyAndPushesTheButtonsDown) {
  // short_box gives the height of a single line in the same font, for comparison.
  TMessageBoxF short_box(QStringLiteral("word0"), nullptr, buttons_ok, QStringLiteral("c"));
  TMessageBoxF box(long_line(), nullptr, buttons_ok, QStringLiteral("c"));
  EXPECT_TRUE(box.text_L->wordWrap());
  EXPECT_EQ(box.text_L->geometry().left(), 10);
  EXPECT_EQ(box.text_L->width(), 380);
  EXPECT_GE(box.text_L->height(), 3 * short_box.text_L->height());
  EXPECT_EQ(box.text_L->height(), box.text_L->heightForWidth(380));
  EXPECT_EQ(box.button_P->y(), box.text_L->geometry().bottom() + 3);
  EXPECT_GT(box.button_P->y(), short_box.button_P->y());
  EXPECT_EQ(box.width(), 400);
}

TEST(MessageBoxF, WordWiderThanTheLabelIsSplitAcrossLinesInsteadOfCut) {
  // 150 characters with no space form one unbroken word wider than 380 pixels.
  const QString path = QStringLiteral("/dev/serial/by_id/") + QString(150, QLatin1Char('x'));
  TMessageBoxF box(QStringLiteral("Cannot Open ComPort.\n") + path, nullptr, buttons_ok,
                   QStringLiteral("error"));
  EXPECT_EQ(box.text_L->width(), 380);
  EXPECT_GE(box.text_L->height(), 4 * box.text_L->fontMetrics().height());
  // Zero-width spaces let the label break inside the path. Once they are removed, the text matches
  // what was passed in.
  EXPECT_EQ(box.text_L->text().remove(QChar(0x200B)),
            QStringLiteral("Cannot Open ComPort.\n") + path);
}

TEST(MessageBoxF, MessageTextIsNeverReadAsMarkup) {
  const QString text = QStringLiteral("<b>not bold</b> &amp; <i>x</i>");
  TMessageBoxF box(text, nullptr, buttons_ok, QStringLiteral("c"));
  // A width equal to the plain-text measure shows the tags and the entity are drawn as literal
  // characters.
  EXPECT_EQ(box.text_L->width(), QFontMetrics(box.text_L->font()).size(0, text).width());
}

// Runs act on the message box once its modal loop has started.
void when_shown(std::function<void(TMessageBoxF*)> act) {
  // The zero-delay timer fires at the next turn of the event loop, which by then is the box's
  // modal loop, so the box is the active modal widget.
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<TMessageBoxF*>(modal);
    if (!box) {
      ADD_FAILURE() << "no modal message box";
      // Without a modal box, any message box still open is ended with mr_none, so the blocking
      // call returns and the test does not hang.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* b = qobject_cast<TMessageBoxF*>(w)) b->done(mr_none);
      }
      return;
    }
    act(box);
  });
}

TEST(ShowMessageBox, ShowsAModalBoxAndReturnsTheClickedButton) {
  struct Case {
    int set;
    const char* button;
    int result;
  };
  for (const Case& c :
       {Case{buttons_ok, "ok_B", mr_ok}, Case{buttons_ok_cancel, "ok_B", mr_ok},
        Case{buttons_ok_cancel, "cancel_B", mr_cancel}, Case{buttons_yes_no, "yes_B", mr_yes},
        Case{buttons_yes_no, "no_B", mr_no}}) {
    QWidget owner;
    owner.show();
    // when_shown is armed before ShowMessageBox because that call blocks until the box closes.
    when_shown([&](TMessageBoxF* box) {
      EXPECT_TRUE(box->isModal());
      EXPECT_EQ(box->parentWidget(), &owner);
      EXPECT_EQ(box->windowTitle(), comms_caption);
      EXPECT_EQ(box->text_L->text(), comms_text);
      auto* button = box->findChild<QPushButton*>(QString::fromLatin1(c.button));
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(button->isVisible());
      QTest::mouseClick(button, Qt::LeftButton);
    });
    EXPECT_EQ(ShowMessageBox(&owner, comms_text, comms_caption, c.set), c.result) << c.button;
  }
}

TEST(ShowMessageBox, EscapeActsOnlyAsAVisibleCancelOrNoButton) {
  struct Case {
    int set;
    int result;  // mr_none: Escape leaves the box open
  };
  for (const Case& c : {Case{buttons_ok, mr_none}, Case{buttons_ok_cancel, mr_cancel},
                        Case{buttons_yes_no, mr_no}}) {
    bool still_open = false;
    when_shown([&](TMessageBoxF* box) {
      QTest::keyClick(box, Qt::Key_Escape);
      still_open = box->isVisible();
      // When Escape did nothing, clicking OK closes the box, so the call returns mr_ok.
      if (still_open) QTest::mouseClick(box->ok_B, Qt::LeftButton);
    });
    const int result = ShowMessageBox(nullptr, comms_text, comms_caption, c.set);
    if (c.result == mr_none) {
      EXPECT_TRUE(still_open) << c.set;
      EXPECT_EQ(result, mr_ok) << c.set;
    } else {
      EXPECT_EQ(result, c.result) << c.set;
    }
  }
}

TEST(ShowMessageBox, OtherTimersKeepRunningWhileABoxRaisedByATimerIsOpen) {
  int ticks = 0;
  int result = -1;
  QTimer other;
  // A 1 ms timer keeps ticking during the modal loop and clicks OK on its third tick. A count
  // below three would mean the box held other timers back.
  QObject::connect(&other, &QTimer::timeout, [&] {
    auto* box = qobject_cast<TMessageBoxF*>(QApplication::activeModalWidget());
    if (box && ++ticks == 3) QTest::mouseClick(box->ok_B, Qt::LeftButton);
  });
  other.start(1);
  QEventLoop loop;
  // The box is raised from inside a timer callback, and the local loop quits only after
  // ShowMessageBox returns.
  QTimer::singleShot(0, [&] {
    result = ShowMessageBox(nullptr, comms_text, comms_caption, buttons_ok);
    loop.quit();
  });
  loop.exec();
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(result, mr_ok);
}

TEST(ShowMessageBox, OwnerDestroyedWhileTheBoxIsOpenEndsItWithoutAResult) {
  auto* owner = new QWidget;
  owner->show();
  QPointer<QWidget> watch = owner;
  // Deleting the owner inside the modal loop also destroys the box as its child, and the call must
  // then return mr_none.
  when_shown([owner](TMessageBoxF*) { delete owner; });
  EXPECT_EQ(ShowMessageBox(owner, comms_text, comms_caption, buttons_ok), mr_none);
  EXPECT_TRUE(watch.isNull());
}

}  // namespace
}  // namespace hxt
