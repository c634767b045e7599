#pragma once

#include <QByteArray>
#include <QObject>
#include <QSize>

class QMainWindow;
class QScrollArea;
class QWidget;

namespace hxt {

// The smallest the user can make the window; below the pages' size the client area scrolls.
inline constexpr QSize smallest_window_size{320, 200};

// The window's client area inside a scroll area. The pages keep the layout measured for their
// texts; on a screen too small for it (a small laptop, a scale factor of 2) the window is made
// to fit the screen, or shrunk by the user, and scroll bars reach the rest. It never grows
// beyond the pages' own size, plus a scroll bar's width where the other direction scrolls.
class WindowFrame : public QObject {
  Q_OBJECT

 public:
  // Puts the scroll area, holding `client`, in the window's centre.
  WindowFrame(QMainWindow& window, QWidget& client);

  // The client takes the size the page's layout gives it; the window takes the size that shows
  // all of it, or as much as its screen's available area holds.
  void fit(const QSize& client);
  // For a page that takes any size (the Trends page): the client follows the window, which
  // the user may make as large as they like and as small as `smallest_client` allows. The next
  // fit() ends it.
  void free(const QSize& smallest_client);
  // The size at which the window shows the whole client without scroll bars.
  QSize natural_size() const;

  // Moves the window to a stored position, onto the primary screen when it would be out of
  // reach.
  void place(int left, int top);
  // QWidget's own saved geometry, which also restores on the right screen and, where the
  // window system decides the position (Wayland), at least restores the size.
  QByteArray saved_geometry() const;
  bool restore_geometry(const QByteArray& geometry);

  QScrollArea* scroll_area() const { return scroll_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The largest useful size at `size`: the pages' own, taller by a scroll bar while the window
  // is narrower than them, wider by one while it is lower.
  QSize largest_size(const QSize& size) const;

  QMainWindow& window_;
  QWidget& client_;
  QScrollArea* scroll_ = nullptr;
  bool free_ = false;
};

}  // namespace hxt
