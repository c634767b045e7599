#include "app/application.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "controls/message_box.h"

namespace hxt {
namespace {

// A timer handler that throws must not end the program: the text is shown and the loop goes on.
TEST(HxtApplication, EscapingExceptionIsShownAndTheLoopGoesOn) {
  int argc = 1;
  char name[] = "test_application";
  char* argv[] = {name, nullptr};
  HxtApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);  // the box is the only window here

  QString shown_caption, shown_text;
  bool later_timer_ran = false;
  QTimer::singleShot(0, [] { throw std::runtime_error("Link (un)registration failed"); });
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<TMessageBoxF*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown_caption = box->windowTitle();
    shown_text = box->text_L->text();
    box->ok_B->click();
  });
  QTimer::singleShot(100, [&] {
    later_timer_ran = true;
    app.quit();
  });
  app.exec();

  EXPECT_EQ(shown_caption, "HXT-8120");
  EXPECT_EQ(shown_text, "Link (un)registration failed");
  EXPECT_TRUE(later_timer_ran);
}

}  // namespace
}  // namespace hxt
