/*
 * Builds the program's message box and computes its layout. layout_message_box() is pure
 * arithmetic from measured sizes to rectangles. The constructor measures the label unwrapped and
 * wrapped, passes those figures in, applies the result and fixes the dialog at the computed size.
 * Each button ends the box with its ModalResult through done(), reject() maps Escape to Cancel or
 * No, and ShowMessageBox() runs the box modally and then deletes it.
 */
#include "controls/message_box.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QWidget>

namespace hxt {
namespace {

constexpr int text_top = 16;
constexpr int panel_gap = 2;
constexpr int panel_height = 50;
constexpr int button_top = 12;
constexpr QSize button_size{75, 25};

// Designed places of the four buttons, used as they stand for an unknown button set.
constexpr int ok_left = 8;
constexpr int cancel_left = 110;
constexpr int yes_left = 220;
constexpr int no_left = 322;

ButtonPlace place_at(int left, bool visible) {
  return {QRect(QPoint(left, button_top), button_size), visible};
}

QPushButton* make_button(QWidget* panel, const char* name, const QString& caption, int left,
                         int result, TMessageBoxF* box) {
  auto* button = new QPushButton(caption, panel);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(QRect(QPoint(left, button_top), button_size));
  // The result is captured by value and passed to done(), which ends exec() with it.
  QObject::connect(button, &QPushButton::clicked, box, [box, result] { box->done(result); });
  return button;
}

// A word wider than the label (a long device path, say) would be cut off at both sides; give it
// invisible break opportunities so the wrap can split it.
QString with_breakable_long_words(const QString& text, const QFontMetrics& fm, int width) {
  static const QRegularExpression word(QStringLiteral("\\S+"));
  QString out;
  qsizetype done = 0;
  // Each run of non-space characters is handled on its own; the spaces between runs are copied
  // unchanged.
  for (const QRegularExpressionMatch& m : word.globalMatch(text)) {
    out += text.mid(done, m.capturedStart() - done);
    const QString w = m.captured();
    if (fm.horizontalAdvance(w) <= width) {
      out += w;
    } else {
      for (qsizetype i = 0; i < w.size(); ++i) {
        out += w[i];
        // A zero-width space after every character but the last lets the wrap split there; none
        // goes after a high surrogate, so a surrogate pair is never broken.
        if (!w[i].isHighSurrogate() && i + 1 < w.size()) out += QChar(0x200B);
      }
    }
    done = m.capturedEnd();
  }
  out += text.mid(done);
  return out;
}

void apply_place(QPushButton* button, const ButtonPlace& place) {
  button->setGeometry(place.rect);
  button->setVisible(place.visible);
}

}  // namespace

MessageBoxLayout layout_message_box(const MessageBoxMeasures& m) {
  MessageBoxLayout out;
  const int wrap_width = message_text_wrap_width(m.client_width);
  // Wraps only when the unwrapped text is wider than the wrap width, which is 380 at the default
  // width of 400.
  out.wrap = m.text_natural.width() > wrap_width;
  const QSize text = out.wrap ? QSize(wrap_width, m.text_wrapped_height) : m.text_natural;
  // Both halves are truncated before subtracting.
  const int text_left = m.client_width / 2 - text.width() / 2;
  // E.g. a client 400 wide and text 151 wide: 200 - 75 puts the text's left edge at 125.
  out.text_L = QRect(QPoint(text_left, text_top), text);

  // The button panel starts panel_gap below the text's last row, and the client ends at the
  // panel's bottom; e.g. text 16 high ends at row 31, so the panel starts at 34 and the client is
  // 84 high.
  out.button_P = QRect(0, out.text_L.bottom() + 1 + panel_gap, m.client_width, panel_height);
  out.client = QSize(m.client_width, out.button_P.bottom() + 1);

  out.ok_B = place_at(ok_left, true);
  out.cancel_B = place_at(cancel_left, true);
  out.yes_B = place_at(yes_left, true);
  out.no_B = place_at(no_left, true);
  // Button sets are centred on c: a single 75-wide OK at c - 37 (163 at width 400), or a pair at c
  // - 100 and c + 25, which leaves 50 between the two buttons.
  const int c = m.client_width / 2;
  switch (m.button_set) {
    case buttons_ok:
      out.ok_B = place_at(c - 37, true);
      out.cancel_B.visible = out.yes_B.visible = out.no_B.visible = false;
      break;
    case buttons_ok_cancel:
      out.ok_B = place_at(c - 100, true);
      out.cancel_B = place_at(c + 25, true);
      out.yes_B.visible = out.no_B.visible = false;
      break;
    case buttons_yes_no:
      out.yes_B = place_at(c - 100, true);
      out.no_B = place_at(c + 25, true);
      out.ok_B.visible = out.cancel_B.visible = false;
      break;
    // An unknown set keeps all four buttons at their designed places, all visible.
    default:
      break;
  }
  return out;
}

TMessageBoxF::TMessageBoxF(const QString& text, QWidget* owner, int button_set,
                           const QString& caption)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("MessageBoxF"));
  setWindowTitle(QStringLiteral("header"));
  // This width becomes client_width in the measures below.
  resize(message_box_width, message_box_initial_height);
  if (owner) {
    // The owner's background comes with its text colour, which was chosen to read on it.
    QPalette own = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText}) {
        own.setColor(group, role, owner->palette().color(group, role));
      }
    }
    setPalette(own);
  }

  text_L = new QLabel(this);
  text_L->setObjectName(QStringLiteral("text_L"));
  text_L->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Messages carry file names and system texts; never read them as markup.
  text_L->setTextFormat(Qt::PlainText);

  memo_E = new QTextEdit(this);
  memo_E->setObjectName(QStringLiteral("memo_E"));
  memo_E->setReadOnly(true);
  memo_E->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setMaximum(1500);

  button_P = new QWidget(this);
  button_P->setObjectName(QStringLiteral("button_P"));
  ok_B = make_button(button_P, "ok_B", QStringLiteral("OK"), ok_left, mr_ok, this);
  cancel_B =
      make_button(button_P, "cancel_B", QStringLiteral("Cancel"), cancel_left, mr_cancel, this);
  yes_B = make_button(button_P, "yes_B", QStringLiteral("&Yes"), yes_left, mr_yes, this);
  no_B = make_button(button_P, "no_B", QStringLiteral("&No"), no_left, mr_no, this);

  text_L->show();
  button_P->show();
  memo_E->hide();
  ProgressBar1->hide();

  text_L->setText(text);
  MessageBoxMeasures m;
  m.client_width = width();
  m.button_set = button_set;
  // Measured unwrapped on the original text, for the natural width and the number of lines.
  text_L->setWordWrap(false);
  m.text_natural = text_L->sizeHint();
  // The break opportunities go only into the text that is shown and measured wrapped.
  text_L->setText(with_breakable_long_words(text, text_L->fontMetrics(),
                                            message_text_wrap_width(m.client_width)));
  text_L->setWordWrap(true);
  m.text_wrapped_height = text_L->heightForWidth(message_text_wrap_width(m.client_width));
  const MessageBoxLayout layout = layout_message_box(m);
  // Wrap stays off when the text fits, so the text keeps its natural line layout.
  text_L->setWordWrap(layout.wrap);
  text_L->setGeometry(layout.text_L);

  // The caption replaces the placeholder title set at the start.
  setWindowTitle(caption);
  button_P->setGeometry(layout.button_P);
  apply_place(ok_B, layout.ok_B);
  apply_place(cancel_B, layout.cancel_B);
  apply_place(yes_B, layout.yes_B);
  apply_place(no_B, layout.no_B);
  (button_set == buttons_yes_no ? yes_B : ok_B)->setDefault(true);
  setFixedSize(layout.client);
}

void TMessageBoxF::reject() {
  // With neither Cancel nor No shown, as in the OK-only set, Escape and the close button leave the
  // box open.
  if (!cancel_B->isHidden()) {
    done(mr_cancel);
  } else if (!no_B->isHidden()) {
    done(mr_no);
  }
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, int button_set) {
  // Held by a guard: the owner may be destroyed while the box runs its own event loop, and the
  // box, its child, with it.
  QPointer<TMessageBoxF> box = new TMessageBoxF(text, owner, button_set, caption);
  const int result = box->exec();
  // If the owner was destroyed during exec(), the guard reads null and the delete does nothing.
  delete box.data();
  return result;
}

}  // namespace hxt
