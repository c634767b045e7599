// The Trends page in the real main window: its buttons on the Main and Details pages, its Return
// button, View > Trends Page with Ctrl+T, the captions, and the window growing for the chart
// and coming back to the page's measured size.

#include "app/page_switcher.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/main_form.h"
#include "display/details_page.h"
#include "display/main_page.h"
#include "display/status_bar.h"
#include "display/trend_strip.h"
#include "display/trends_page.h"
#include "display/trends_panel.h"
#include "support/private_user_folders.h"

namespace hxt {
namespace {

const PrivateUserFolders& user_folders() {
  static const PrivateUserFolders folders("hxt-pages");
  return folders;
}
[[maybe_unused]] const PrivateUserFolders& folders_before_main = user_folders();

using Page = PageSwitcher::Page;

class PageSwitcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.working_settings().show_prompt = false;
    trends = new TrendsPanel(window.Client_P);
    switcher = new PageSwitcher(window, *trends);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override { window.close(); }

  // The Trends page fills what the status bar leaves, and the status bar is at the bottom.
  void expect_trends_fill_the_client() {
    const QSize client = window.Client_P->size();
    EXPECT_EQ(trends->geometry(), QRect(0, 0, client.width(), window.Status_P->y()));
    EXPECT_EQ(window.Status_P->geometry().bottom(), client.height() - 1);
    EXPECT_EQ(window.Status_P->width(), client.width());
  }

  TMainForm window;
  TrendsPanel* trends = nullptr;
  PageSwitcher* switcher = nullptr;
};

TEST_F(PageSwitcherTest, TrendsButtonOpensAGrownResizablePageAndReturnRestoresTheMainPage) {
  ASSERT_EQ(switcher->page(), Page::Main);
  // The window may be fitted to a screen smaller than the page: the page's own size is the
  // client area's, which the scroll area shows.
  const QSize main_client = window.Client_P->size();
  const QSize main_size = window.size();
  EXPECT_NE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) << "no larger than the page";

  QTest::mouseClick(window.Main_Panel->Trends, Qt::LeftButton);
  EXPECT_EQ(switcher->page(), Page::Trends);
  EXPECT_EQ(window.windowTitle(), "HXT-8120: Trends Page");
  EXPECT_TRUE(trends->isVisible());
  EXPECT_FALSE(window.Main_Panel->isVisible());
  EXPECT_FALSE(window.Detail_Panel->isVisible());
  EXPECT_TRUE(window.Status_P->isVisible());
  EXPECT_GT(window.height(), main_size.height());
  EXPECT_GE(window.Client_P->width(), PageSwitcher::smallest_trends_client.width());
  EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
      << "the user may make it larger now";
  expect_trends_fill_the_client();
  // Three strips of a usable height above the event list.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_GE(trends->Trends->strip(i)->height(), 120);

  // The user makes it smaller: the page and the status bar follow.
  window.resize(700, 520);
  QTest::qWait(20);
  EXPECT_EQ(window.Client_P->width(), 700);
  const QSize chosen = window.Client_P->size();
  expect_trends_fill_the_client();

  QTest::mouseClick(trends->Return_Button, Qt::LeftButton);
  EXPECT_EQ(switcher->page(), Page::Main);
  EXPECT_EQ(window.windowTitle(), "HXT-8120: Main Page");
  EXPECT_FALSE(trends->isVisible());
  EXPECT_TRUE(window.Main_Panel->isVisible());
  EXPECT_EQ(window.Client_P->size(), main_client);
  EXPECT_LE(window.width(), std::max(main_size.width(), window.maximumWidth()));
  EXPECT_NE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

  // The Trends page comes back at the size the user left it.
  QTest::mouseClick(window.Main_Panel->Trends, Qt::LeftButton);
  EXPECT_EQ(window.Client_P->size(), chosen);
  switcher->return_to_main();
}

TEST_F(PageSwitcherTest, CtrlTTogglesBetweenTheDetailsPageAndTheTrendsPage) {
  QAction* toggle = window.findChild<QAction*>("TrendsPage1");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
  auto* view = window.findChild<QMenu*>("View1");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->actions().contains(toggle));
  EXPECT_EQ(toggle->text(), "&Trends Page");

  QTest::mouseClick(window.Main_Panel->Details, Qt::LeftButton);
  const QSize details_client = window.Client_P->size();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(switcher->page(), Page::Trends);
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_EQ(window.windowTitle(), "HXT-8120: Trends Page");

  QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(switcher->page(), Page::Details);
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_EQ(window.windowTitle(), "HXT-8120: Details Page");
  EXPECT_EQ(window.Client_P->size(), details_client);

  // From the Details page's own button, and Return goes to the Main page.
  QTest::mouseClick(window.Detail_Panel->Trends_Button, Qt::LeftButton);
  EXPECT_EQ(switcher->page(), Page::Trends);
  QTest::mouseClick(trends->Return_Button, Qt::LeftButton);
  EXPECT_EQ(switcher->page(), Page::Main);
  EXPECT_EQ(window.windowTitle(), "HXT-8120: Main Page");
}

// Grown near the screen's corner, the window moves back onto the screen.
TEST_F(PageSwitcherTest, TheGrownWindowStaysOnTheScreen) {
  const QRect available = window.screen()->availableGeometry();
  window.move(available.right() - 100, available.bottom() - 100);
  QTest::qWait(20);
  switcher->show_trends();
  QTest::qWait(20);
  EXPECT_TRUE(available.contains(window.frameGeometry()))
      << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
      << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " on "
      << available.width() << "x" << available.height() << " client " << window.Client_P->height();
  EXPECT_GE(window.Client_P->width(), PageSwitcher::smallest_trends_client.width());
}

// A page shown by the window's own handlers while the Trends page is up ends it.
TEST_F(PageSwitcherTest, TheWindowsOwnPageSwitchEndsTheTrendsPage) {
  window.DetailsClick();
  const QSize details_client = window.Client_P->size();
  window.Simple_ButtonClick();
  switcher->show_trends();
  window.DetailsClick();
  EXPECT_EQ(switcher->page(), Page::Details);
  EXPECT_FALSE(trends->isVisible());
  EXPECT_NE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  // Laid out again at the page's own width, not the Trends page's.
  QTRY_COMPARE(window.Client_P->size(), details_client);
  EXPECT_FALSE(switcher->toggle_action()->isChecked());
}

TEST_F(PageSwitcherTest, EveryNewButtonCanBeFoundByItsName) {
  for (QPushButton* button :
       {window.Main_Panel->Trends, window.Detail_Panel->Trends_Button, trends->Return_Button}) {
    EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
  }
  EXPECT_EQ(window.Main_Panel->Trends->text(), "Trends Page");
  EXPECT_EQ(window.Detail_Panel->Trends_Button->text(), "Trends Page");
  EXPECT_EQ(trends->Return_Button->text(), "Return to Main Page");
  // Beside Details in its row, wholly shown.
  const QRect details = window.Main_Panel->Details->geometry();
  const QRect button = window.Main_Panel->Trends->geometry();
  EXPECT_EQ(button.y(), details.y());
  EXPECT_FALSE(button.intersects(details));
  EXPECT_GE(button.width(), window.Main_Panel->Trends->sizeHint().width());
}

}  // namespace
}  // namespace hxt
