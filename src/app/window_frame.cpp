/*
 * Wraps the window's client widget in a scroll area and keeps the window's size limits in step
 * with it. fit() fixes the client at a page's size and sizes the window to show all of it, bounded
 * by the screen's available area. free() lets the client follow the window until the next fit().
 * While fitted, the event filter recomputes the maximum size on every resize, because whether a
 * scroll bar shows depends on the current size. natural_size() and largest_size() are the shared
 * arithmetic; place() and the geometry pair deal with stored positions.
 */
#include "app/window_frame.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include "app/window_placement.h"

namespace hxt {

WindowFrame::WindowFrame(QMainWindow& window, QWidget& client)
    : window_(window), client_(client) {
  scroll_ = new QScrollArea(&window);
  scroll_->setObjectName(QStringLiteral("Client_Scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // Not resizable while fitted: the client keeps the fixed size fit() gives it and the scroll area
  // scrolls over it; free() turns this on.
  scroll_->setWidgetResizable(false);
  scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_->setWidget(&client);
  window.setCentralWidget(scroll_);
  // The filter is how the maximum size follows the user's resizing; see eventFilter().
  window.installEventFilter(this);
}

QSize WindowFrame::natural_size() const {
  const QSize client = client_.size();
  const QMenuBar* menu = window_.menuBar();
  // The menu bar's height when wrapped to the client's width; where that gives no positive value,
  // the size hint's height is used instead.
  const int menu_height = menu->heightForWidth(client.width());
  return {client.width(), client.height() + (menu_height > 0 ? menu_height : menu->sizeHint().height())};
}

QSize WindowFrame::largest_size(const QSize& size) const {
  const QSize natural = natural_size();
  // A scroll bar's thickness in the scroll area's style, which is what scrolling in one direction
  // costs the other.
  const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
  QSize largest = natural;
  // A window narrower than the client shows a horizontal bar, which takes height; e.g. natural
  // 600x400, size 500x400 and a bar of 16 give 600x416.
  if (size.width() < natural.width()) largest.rheight() += bar;
  if (size.height() < natural.height()) largest.rwidth() += bar;
  return largest;
}

void WindowFrame::fit(const QSize& client) {
  // Ends free mode first, so eventFilter caps resizes again from here on.
  free_ = false;
  scroll_->setWidgetResizable(false);
  client_.setFixedSize(client);
  const QSize natural = natural_size();
  // Without a screen nothing bounds the size.
  QSize available(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (const QScreen* screen = window_.screen()) {
    // The frame's own size is known once the window is shown; before that the title bar's
    // height is a guess that errs on the small side.
    const QSize frame = window_.isVisible() ? window_.frameGeometry().size() - window_.size()
                                            : QSize(0, 0);
    available = screen->availableGeometry().size() - frame;
  }
  QSize size = natural.boundedTo(available);
  // A page switch makes the window no smaller than it is (within the new page's size).
  if (window_.isVisible()) size = size.expandedTo(window_.size().boundedTo(natural));
  // Where the bounded size makes a direction scroll, add room for the bar, but only as far as the
  // screen allows and never below the size chosen so far.
  size = largest_size(size).boundedTo(available).expandedTo(size);
  // Per dimension, the smaller of smallest_window_size and the page's natural size, so a small
  // page is not held below its own size.
  window_.setMinimumSize(smallest_window_size.boundedTo(natural));
  window_.setMaximumSize(largest_size(size));
  // expandedTo keeps the resize from asking for less than the minimum just set.
  window_.resize(size.expandedTo(window_.minimumSize()));
}

void WindowFrame::free(const QSize& smallest_client) {
  // The menu's share of the natural size, taken before the client's limits change.
  const QSize menu = natural_size() - client_.size();
  free_ = true;
  client_.setMinimumSize(smallest_client);
  client_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  scroll_->setWidgetResizable(true);
  window_.setMinimumSize(smallest_client + menu);
  window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
  // Only while fitted; in free mode the maximum stays open.
  if (watched == &window_ && event->type() == QEvent::Resize && !free_) {
    window_.setMaximumSize(largest_size(window_.size()));
  }
  return QObject::eventFilter(watched, event);
}

void WindowFrame::place(int left, int top) {
  const QRect frame(QPoint(left, top), window_.size());
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    screens.push_back(screen->availableGeometry());
  }
  const QScreen* primary = QGuiApplication::primaryScreen();
  // With no primary screen an empty rectangle is passed, and place_on_screens then keeps the
  // stored position.
  window_.move(place_on_screens(frame, screens, primary ? primary->availableGeometry() : QRect()));
}

QByteArray WindowFrame::saved_geometry() const {
  return window_.saveGeometry();
}

bool WindowFrame::restore_geometry(const QByteArray& geometry) {
  // An empty array is refused without calling restoreGeometry; false tells the caller that nothing
  // was restored.
  return !geometry.isEmpty() && window_.restoreGeometry(geometry);
}

}  // namespace hxt
