/*
 * A numeric spin field: a line edit beside two stacked arrow buttons. The value lives in
 * stepping_, which clamps it to min and max and steps it by increment, wrapping around when wrap
 * is set. format_ turns the value into the shown text through a printf format, a precision and
 * units. Every setter and each resize shows the value again. Read_Value() parses the text back,
 * and Enter, leaving the field and each arrow click read it before they act. One event filter on
 * the edit and both arrows routes keys and focus; the On callbacks run only when they are set.
 */
#include "controls/nv_spin_edit.h"

#include <QApplication>
#include <QByteArray>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>
#include <QValidator>

#include <locale.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hxt {
namespace {

constexpr int arrow_width = 15;
constexpr int arrow_repeat_delay_ms = 400;
constexpr int arrow_repeat_interval_ms = 100;

// QApplication sets the user's locale, in which printf and scanf may want a decimal comma. The
// field reads and writes numbers with a point whatever the desktop language.
class CNumericScope {
 public:
  CNumericScope() {
    // Created once and reused by every scope; uselocale changes only the calling thread's locale.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    // If the C locale could not be made, the current locale stays and previous_ stays empty, so
    // the destructor restores nothing.
    if (c_locale) previous_ = uselocale(c_locale);
  }
  ~CNumericScope() {
    if (previous_) uselocale(previous_);
  }
  CNumericScope(const CNumericScope&) = delete;
  CNumericScope& operator=(const CNumericScope&) = delete;

 private:
  locale_t previous_{};
};

// Limits what the user can type; text put there by Show_Value is not cut.
class TypedLengthValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    // The whole edited text is judged, so a paste that would go past max_typed_length is refused
    // entirely rather than cut.
    return input.size() <= TNVSpinEdit::max_typed_length ? Acceptable : Invalid;
  }
};

// Length of text without a UTF-8 sequence cut off at its end.
int whole_utf8_length(const char* text, int length) {
  // Steps back over trailing continuation bytes (10xxxxxx) to the byte that starts the last
  // sequence.
  int start = length;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  // Only continuation bytes: there is no lead byte to check, and the length stands.
  if (start == 0) return length;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  // The lead byte gives the sequence's full length; e.g. length 10 ending in E2 82 gives start 9,
  // a lead byte that needs 3 bytes with only 2 present, so the result is 8.
  const int needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length - (start - 1) >= needed ? length : start - 1;
}

bool is_enter(const QKeyEvent* key) {
  const QString text = key->text();
  // Matches by key code or by the text the key produces, so a Return that arrives only as a
  // carriage-return character still counts.
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
         text == QLatin1String("\r") || text == QLatin1String("\n");
}

bool is_escape(const QKeyEvent* key) {
  return key->key() == Qt::Key_Escape || key->text() == QLatin1String("\x1b");
}

QToolButton* make_arrow(QWidget* parent, const char* name, const QString& accessible_name,
                        Qt::ArrowType arrow) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAccessibleName(accessible_name);
  button->setArrowType(arrow);
  // Held down, an arrow repeats its click: first after 400 ms, then every 100 ms.
  button->setAutoRepeat(true);
  button->setAutoRepeatDelay(arrow_repeat_delay_ms);
  button->setAutoRepeatInterval(arrow_repeat_interval_ms);
  return button;
}

}  // namespace

TNVSpinEdit::TNVSpinEdit(QWidget* parent) : QWidget(parent) {
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("edit"));
  edit_->setValidator(new TypedLengthValidator(edit_));
  // Focus given to the spin edit goes on to the line edit.
  setFocusProxy(edit_);

  arrows_ = new QWidget(this);
  arrows_->setObjectName(QStringLiteral("arrows"));
  up_ = make_arrow(arrows_, "up_button", QStringLiteral("Up"), Qt::UpArrow);
  down_ = make_arrow(arrows_, "down_button", QStringLiteral("Down"), Qt::DownArrow);
  // The last focused arrow is the one Tab comes back to and the one the space bar clicks.
  up_->setFocusPolicy(Qt::StrongFocus);
  down_->setFocusPolicy(Qt::ClickFocus);
  connect(up_, &QToolButton::clicked, this, &TNVSpinEdit::UpClick);
  connect(down_, &QToolButton::clicked, this, &TNVSpinEdit::DownClick);

  for (QWidget* part :
       {static_cast<QWidget*>(edit_), static_cast<QWidget*>(up_), static_cast<QWidget*>(down_)}) {
    // All three parts report to eventFilter, which handles keys and focus for the whole field.
    part->installEventFilter(this);
  }
  resize(default_width, default_height);
  // The default value shows from the start.
  Show_Value();
}

TNVSpinEdit::~TNVSpinEdit() {
  // The parts outlive this object's own destructor and may still lose the focus.
  for (QWidget* part :
       {static_cast<QWidget*>(edit_), static_cast<QWidget*>(up_), static_cast<QWidget*>(down_)}) {
    part->removeEventFilter(this);
  }
}

void TNVSpinEdit::SetValue(double value) {
  stepping_.value = value;
  Show_Value();
}

void TNVSpinEdit::SetUnits(const QString& units) {
  format_.units = units;
  Show_Value();
}

void TNVSpinEdit::SetPrecision(int precision) {
  format_.precision = precision;
  Show_Value();
}

void TNVSpinEdit::SetDisplayType(display_type_e display_type) {
  format_.type = display_type;
  Show_Value();
}

QColor TNVSpinEdit::GetColorF() const {
  // The colour belongs to the edit alone; the arrows keep their own.
  return edit_->palette().color(QPalette::Base);
}

void TNVSpinEdit::SetColorF(const QColor& color) {
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Base, color);
  edit_->setPalette(palette);
}

QFont TNVSpinEdit::GetFont() const {
  return edit_->font();
}

void TNVSpinEdit::SetFont(const QFont& font) {
  edit_->setFont(font);
}

QColor TNVSpinEdit::GetFontColor() const {
  return edit_->palette().color(QPalette::Text);
}

void TNVSpinEdit::SetFontColor(const QColor& color) {
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Text, color);
  edit_->setPalette(palette);
}

int TNVSpinEdit::GetWidth() const {
  // Summed from the parts, which Resize sizes at w - 16 and 15; e.g. after SetWidth(100) this
  // reads 99.
  return edit_->width() + arrows_->width();
}

void TNVSpinEdit::SetWidth(int width) {
  resize(width, height());
}

int TNVSpinEdit::GetHeight() const {
  return edit_->height();
}

void TNVSpinEdit::SetHeight(int height) {
  resize(width(), height);
}

QSize TNVSpinEdit::sizeHint() const {
  return QSize(default_width, default_height);
}

void TNVSpinEdit::DoChange() {
  // A callback left empty is skipped.
  if (OnChange) OnChange(this);
}

void TNVSpinEdit::DoUpButtonPress() {
  if (OnUpButtonPress) OnUpButtonPress(this);
}

void TNVSpinEdit::DoDownButtonPress() {
  if (OnDownButtonPress) OnDownButtonPress(this);
}

void TNVSpinEdit::Stepping::up() {
  const double stepped = value + increment;
  // Past max, the value wraps to min or stays at max; e.g. with min 0, max 10 and increment 3,
  // stepping up from 9 gives 12, so 0 with wrap and 10 without.
  if (stepped > max) {
    value = wrap ? min : max;
  } else {
    value = stepped;
  }
}

void TNVSpinEdit::Stepping::down() {
  const double stepped = value - increment;
  // Landing exactly on min is accepted; below it the value wraps to max or stays at min, e.g. from
  // 1 with increment 3 the result is 10 with wrap and 0 without.
  if (stepped >= min) {
    value = stepped;
  } else {
    value = wrap ? max : min;
  }
}

void TNVSpinEdit::Stepping::take(double number) {
  // A NaN becomes min; any other number is clamped to [min, max].
  if (std::isnan(number) || number < min) {
    value = min;
  } else if (number > max) {
    value = max;
  } else {
    value = number;
  }
}

QString TNVSpinEdit::Format::text(double value) const {
  // snprintf cuts a text longer than the buffer (a very long Units); the cut text is shown.
  char text[256];
  const QByteArray units_text = units.toUtf8();
  int length;
  {
    // The C locale holds only for this block, so the user's locale is back before the QString is
    // built.
    CNumericScope c_numbers;
    switch (type) {
      case EXPONENT:
        length =
            std::snprintf(text, sizeof text, "%.*e%s", precision, value, units_text.constData());
        break;
      // %g drops trailing zeros and may switch to exponent form; its precision counts significant
      // digits.
      case AUTO:
        length =
            std::snprintf(text, sizeof text, "%.*g%s", precision, value, units_text.constData());
        break;
      case FLOAT:
      default:
        length =
            std::snprintf(text, sizeof text, "%.*f%s", precision, value, units_text.constData());
        break;
    }
  }
  // A negative return, which marks an encoding error, gives an empty text.
  if (length < 0) length = 0;
  // snprintf returns the length it would have written; at 256 or more the buffer holds only 255
  // bytes, which are cut back to whole UTF-8 characters.
  if (length >= static_cast<int>(sizeof text)) {
    length = whole_utf8_length(text, static_cast<int>(sizeof text) - 1);
  }
  return QString::fromUtf8(text, length);
}

void TNVSpinEdit::UpClick() {
  // Text typed but not yet entered is read first, so the step starts from it.
  Read_Value();
  stepping_.up();
  // OnChange runs before the new value is shown, and the button-press callback runs after that.
  DoChange();
  Show_Value();
  DoUpButtonPress();
}

void TNVSpinEdit::DownClick() {
  Read_Value();
  stepping_.down();
  DoChange();
  Show_Value();
  DoDownButtonPress();
}

void TNVSpinEdit::Show_Value() {
  edit_->setText(format_.text(stepping_.value));
}

void TNVSpinEdit::Read_Value() {
  const QByteArray text = edit_->text().toUtf8();
  float number = 0;
  int converted;
  {
    CNumericScope c_numbers;
    // %f reads the leading number and ignores what follows, so units after the digits do no harm;
    // e.g. "2.5 s" reads 2.5.
    converted = std::sscanf(text.constData(), "%f", &number);
  }
  // Text that does not start with a number leaves the value as it was, and the Show_Value that
  // follows puts its text back.
  if (converted != 1) return;
  stepping_.take(number);
}

void TNVSpinEdit::Refresh() {
  update();
  edit_->update();
  arrows_->update();
  Show_Value();
}

bool TNVSpinEdit::KeyPressed(QKeyEvent* event) {
  if (is_enter(event)) {
    // The old value is rounded to float, as Read_Value parses it; without this an unchanged 0.1
    // would differ from its float and call OnChange.
    const double before = static_cast<float>(stepping_.value);
    Read_Value();
    Show_Value();
    if (before != stepping_.value) DoChange();
    // Consumed here, so neither the line edit nor its parents receive the Enter.
    event->accept();
    return true;
  }
  // Escape puts the shown value back but returns false, so the key still reaches the line edit.
  if (is_escape(event)) Show_Value();
  return false;
}

void TNVSpinEdit::EditExit() {
  const double before = static_cast<float>(stepping_.value);
  Read_Value();
  Show_Value();
  if (before != stepping_.value) DoChange();
}

void TNVSpinEdit::DoExit() {
  // Reads and shows without OnChange; a change typed in the edit has already been reported by
  // EditExit.
  Read_Value();
  Show_Value();
}

void TNVSpinEdit::Resize() {
  const int w = width();
  const int h = height();
  // The edit gets w - 16, never negative, and the arrows take the right 15 columns, so one column
  // stays between them.
  edit_->setGeometry(0, 0, std::max(0, w - 16), h);
  arrows_->setGeometry(w - arrow_width, 0, arrow_width, h);
  // The arrows overlap by one pixel; e.g. at h 21 the up arrow covers rows 0 to 9 and the down
  // arrow starts at row 9 with a height of 12.
  const int up_height = h / 2;
  up_->setGeometry(0, 0, arrow_width, up_height);
  down_->setGeometry(0, up_height - 1, arrow_width, h - (up_height - 1));
  Show_Value();
}

void TNVSpinEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Resize();
}

void TNVSpinEdit::arrow_focused(QToolButton* button) {
  // The last focused arrow is the one Tab reaches; the other takes the focus only by a click.
  button->setFocusPolicy(Qt::StrongFocus);
  (button == up_ ? down_ : up_)->setFocusPolicy(Qt::ClickFocus);
}

bool TNVSpinEdit::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Keys in the edit go to KeyPressed alone, and its result decides whether the edit still
      // receives them.
      if (watched == edit_) return KeyPressed(key);
      // On either arrow, Up and Down click the matching arrow, whichever one has the focus.
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        (key->key() == Qt::Key_Up ? up_ : down_)->click();
        return true;
      }
      break;
    }
    case QEvent::FocusIn:
      if (watched == up_ || watched == down_) arrow_focused(static_cast<QToolButton*>(watched));
      break;
    case QEvent::FocusOut: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // Another window or a popup taking the focus is not leaving the field.
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
      // Leaving the edit reads its text and reports any change; DoExit follows only when the focus
      // has left the whole field, not when it moved to an arrow.
      if (watched == edit_) EditExit();
      QWidget* now = QApplication::focusWidget();
      if (!now || !isAncestorOf(now)) DoExit();
      break;
    }
    default:
      break;
  }
  // Apart from the keys handled above, every event goes on through QWidget's own filter.
  return QWidget::eventFilter(watched, event);
}

}  // namespace hxt
