/*
 * Tests the about box in two ways: layout_about_box against fixed measures, so its arithmetic is
 * checked apart from fonts, and a built TAboutBox for its texts, geometry, non-overlap, resource
 * pictures, colour taken from the owner and its OK result. The AboutBox fixture builds a fresh
 * owner and box for each test.
 */
#include "app/about_box.h"

#include <gtest/gtest.h>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include "app/app_resources.h"
#include "support/qt_print.h"

namespace hxt {
namespace {

TEST(LayoutAboutBox, ImagesPanelAndClientFollowTheFixedArithmetic) {
  AboutBoxMeasures m;
  m.application_L = {70, 16};
  m.Version_L = {80, 16};
  m.Copyright_L = {231, 15};
  m.company_L = {57, 15};
  m.disclaimer_M = {290, 50};
  m.OKButton = {75, 25};
  const AboutBoxLayout l = layout_about_box(m);

  EXPECT_EQ(l.product_Image, QRect(2, 2, 365, 200));
  EXPECT_EQ(l.company_Image, QRect(2, 2, 365, 200));
  // Pictures sit at 2,2 and are 200 high, so text_P starts at 2 + 200 + 2 = 204; 204 + 146 + 2
  // gives the client height 352 and 2 + 365 + 2 its width 369.
  EXPECT_EQ(l.text_P, QRect(2, 204, 365, 146));
  EXPECT_EQ(l.client, QSize(369, 352));

  EXPECT_EQ(l.application_L.left(), 10);
  EXPECT_EQ(l.Version_L.left(), 10);
  EXPECT_EQ(l.Copyright_L.left() + l.Copyright_L.width(), 355);
  EXPECT_EQ(l.company_L.left() + l.company_L.width(), 355);
  EXPECT_EQ(l.Copyright_L.left(), 124);
  // (365 - 290) / 2 = 37.5, truncated.
  EXPECT_EQ(l.disclaimer_M.left(), 37);
  // The button is centred: (365 - 75) / 2 = 145.
  EXPECT_EQ(l.OKButton.left(), 145);
  for (const QRect& r :
       {l.application_L, l.Version_L, l.Copyright_L, l.company_L, l.disclaimer_M, l.OKButton}) {
    EXPECT_TRUE(QRect(QPoint(0, 0), l.text_P.size()).contains(r)) << r.x() << "," << r.y();
  }
}

// owner is declared before box, so it is built first and destroyed last and the box's parent stays
// valid throughout.
class AboutBox : public ::testing::Test {
 protected:
  QWidget owner;
  TAboutBox box{&owner};
};

TEST_F(AboutBox, ReadsVersionTwoPointOneAndTheMakersTexts) {
  EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
  EXPECT_EQ(box.parentWidget(), &owner);
  EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("Version_L"))->text(),
            QStringLiteral("Version 2.1"));
  EXPECT_EQ(box.application_L->text(), QStringLiteral("HXT-8120"));
  EXPECT_EQ(box.company_L->text(), QStringLiteral("Norvane"));
  EXPECT_FALSE(box.Copyright_L->text().isEmpty());
  EXPECT_EQ(box.disclaimer_M->toPlainText(),
            QStringLiteral("If you have any questions or comments please contact us at\n"
                           "support@norvane.example"));
  EXPECT_TRUE(box.application_L->font().bold());
  EXPECT_TRUE(box.Version_L->font().bold());
  EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(AboutBox, LaysOutAsDesignedWithTheProductPictureShown) {
  EXPECT_EQ(box.size(), QSize(369, 352));
  EXPECT_EQ(box.product_Image->geometry(), QRect(2, 2, 365, 200));
  EXPECT_EQ(box.company_Image->geometry(), QRect(2, 2, 365, 200));
  EXPECT_EQ(box.text_P->geometry(), QRect(2, 204, 365, 146));
  EXPECT_FALSE(box.product_Image->isHidden());
  EXPECT_TRUE(box.company_Image->isHidden());
  // QRect::right() is the last pixel inside, so right() + 1 is the edge compared with 355.
  EXPECT_EQ(box.Copyright_L->geometry().right() + 1, 355);
  EXPECT_EQ(box.company_L->geometry().right() + 1, 355);
  EXPECT_EQ(box.OKButton->x(), (365 - box.OKButton->width()) / 2);
  EXPECT_EQ(box.disclaimer_M->x(), (365 - box.disclaimer_M->width()) / 2);
}

TEST_F(AboutBox, TextsFitTheirPanelWithoutOverlapping) {
  const QRect inside = box.text_P->contentsRect();
  const QList<QWidget*> parts{box.application_L, box.Version_L,    box.Copyright_L,
                              box.company_L,     box.disclaimer_M, box.OKButton};
  for (QWidget* a : parts) {
    EXPECT_TRUE(inside.contains(a->geometry())) << a->objectName().toStdString();
    for (QWidget* b : parts) {
      if (a != b) {
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << a->objectName().toStdString() << " " << b->objectName().toStdString();
      }
    }
  }
  // The contact question and the address stay two lines, within the memo.
  QTextDocument* memo = box.disclaimer_M->document();
  // Laying the document out at the viewport width makes lineCount() count wrapped lines as
  // displayed.
  memo->setTextWidth(box.disclaimer_M->viewport()->width());
  EXPECT_EQ(memo->lineCount(), 2);
  EXPECT_LE(memo->size().height(), box.disclaimer_M->viewport()->height());
}

TEST_F(AboutBox, PicturesAndIconComeFromTheCompiledResources) {
  EXPECT_FALSE(box.product_Image->pixmap().isNull());
  EXPECT_FALSE(box.company_Image->pixmap().isNull());
  EXPECT_FALSE(box.windowIcon().isNull());
  EXPECT_LE(box.product_Image->pixmap().width(), 365);
  EXPECT_LE(box.product_Image->pixmap().height(), 200);
  EXPECT_EQ(QPixmap(QString::fromLatin1(datalog_marker_path)).size(), QSize(16, 16));
}

TEST(AboutBoxColour, TakesTheOwnersBackgroundColourAlsoBehindTheContactLines) {
  QWidget owner;
  QPalette coloured = owner.palette();
  coloured.setColor(QPalette::Window, QColor(0, 128, 128));
  owner.setPalette(coloured);
  TAboutBox box(&owner);
  EXPECT_EQ(box.palette().color(QPalette::Window), QColor(0, 128, 128));
  // The memo's Base role is checked too, since a text edit paints its viewport with Base rather
  // than Window.
  EXPECT_EQ(box.disclaimer_M->palette().color(QPalette::Base), QColor(0, 128, 128));
}

TEST_F(AboutBox, OkClosesTheBoxWithTheOkResult) {
  // exec() blocks in its own event loop, so the click is queued on a zero timer and runs once that
  // loop is running.
  QTimer::singleShot(0, &box, [this] { QTest::mouseClick(box.OKButton, Qt::LeftButton); });
  EXPECT_EQ(box.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace hxt
