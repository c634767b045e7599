#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QWidget;

namespace hxt {

// Modal results of the message box, numbered as in the original toolkit. mr_none: the box went
// away without a button being pressed (its owner was destroyed while it was open).
enum ModalResult : int { mr_none = 0, mr_ok = 1, mr_cancel = 2, mr_yes = 6, mr_no = 7 };

// Button sets of the message box. Any other value keeps all four buttons at their designed places.
enum MessageButtonSet : int { buttons_ok = 0, buttons_ok_cancel = 1, buttons_yes_no = 4 };

// Width of the box; the window manager's frame comes on top of it.
inline constexpr int message_box_width = 400;
// Height of the box before it fits itself to the text.
inline constexpr int message_box_initial_height = 150;

// The width at which a line too long for the box wraps.
inline int message_text_wrap_width(int client_width) {
  return client_width - 20;
}

// What the layout needs measured from the widgets, in pixels.
struct MessageBoxMeasures {
  int client_width = message_box_width;
  QSize text_natural;           // text_L unwrapped: the widest line by the number of lines
  int text_wrapped_height = 0;  // text_L's height when wrapped at message_text_wrap_width()
  int button_set = buttons_ok;
};

struct ButtonPlace {
  QRect rect;  // within button_P
  bool visible = true;
};

// Where everything in the message box goes, in client coordinates (buttons in button_P's).
struct MessageBoxLayout {
  bool wrap = false;
  QRect text_L;
  QRect button_P;
  QSize client;
  ButtonPlace ok_B, cancel_B, yes_B, no_B;
};

// Pure layout arithmetic of the message box: sizes in, rectangles out.
MessageBoxLayout layout_message_box(const MessageBoxMeasures& measures);

// The program's own message box: a caption, centred lines of text and a choice of buttons.
class TMessageBoxF : public QDialog {
  Q_OBJECT

 public:
  TMessageBoxF(const QString& text, QWidget* owner, int button_set, const QString& caption);

  QLabel* text_L;
  QTextEdit* memo_E;
  QProgressBar* ProgressBar1;
  QWidget* button_P;
  QPushButton* ok_B;
  QPushButton* cancel_B;
  QPushButton* yes_B;
  QPushButton* no_B;

  // Escape and the window manager's close act as the visible Cancel or No button, if any.
  void reject() override;
};

// Shows a modal message box over owner (may be null) and returns the ModalResult of the button
// that closed it. Other windows take no input meanwhile; timers and serial events keep running.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, int button_set);

}  // namespace hxt
