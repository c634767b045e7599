/*
 * Gives Alt+letter keys to a dialog's captioned controls in two passes. The first collects every
 * letter that a caption already claims with '&'. The second hands each remaining control the first
 * free A–Z letter of its caption. Each new key is a QShortcut on the dialog that calls press() on
 * the control's target.
 */
#include "controls/access_keys.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QShortcut>
#include <QWidget>

namespace hxt {
namespace {

// The letter after a single '&', or none.
QChar own_mnemonic(const QString& text) {
  // '&&' is a literal ampersand and is skipped together with its second character; e.g. "A&&B &Go"
  // yields G.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1].toUpper();
  }
  return {};
}

QChar free_letter(const QString& text, const QSet<QChar>& taken) {
  for (const QChar c : text) {
    const QChar letter = c.toUpper();
    // Only A to Z count, so a caption of digits or other letters gets no key.
    if (letter >= 'A' && letter <= 'Z' && !taken.contains(letter)) return letter;
  }
  return {};
}

void press(QWidget* target) {
  if (!target->isEnabled() || !target->isVisible()) return;
  target->setFocus(Qt::ShortcutFocusReason);
  auto* button = qobject_cast<QAbstractButton*>(target);
  // Push buttons only take the focus; check boxes and radio buttons are also toggled, as their
  // mnemonic would.
  if (button != nullptr && !qobject_cast<QPushButton*>(button)) button->click();
}

struct Captioned {
  QWidget* control;  // what shows the caption
  QWidget* target;   // what the key reaches
  QString text;
};

}  // namespace

void assign_access_keys(QWidget* dialog) {
  QList<Captioned> controls;
  // Only check boxes, radio buttons, push buttons and labels with a buddy take part; other
  // buttons, such as tool buttons, do not.
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
          qobject_cast<QPushButton*>(w)) {
        controls.push_back({w, w, button->text()});
      }
    } else if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->buddy()) {
      controls.push_back({w, label->buddy(), label->text()});
    }
  }
  QSet<QChar> taken;
  for (const Captioned& c : controls) {
    if (const QChar own = own_mnemonic(c.text); !own.isNull()) taken.insert(own);
  }
  for (const Captioned& c : controls) {
    // A control with its own mnemonic keeps it and gets no added key.
    if (!own_mnemonic(c.text).isNull()) continue;
    const QChar letter = free_letter(c.text, taken);
    if (letter.isNull()) continue;
    // Marked taken at once, so no later control in the list gets the same letter.
    taken.insert(letter);
    const QKeySequence key(QStringLiteral("Alt+") + letter);
    auto* shortcut = new QShortcut(key, dialog);
    QWidget* target = c.target;
    // The target is the connection's context, so the connection ends if the target is destroyed.
    QObject::connect(shortcut, &QShortcut::activated, target, [target] { press(target); });
    const QString name = key.toString(QKeySequence::NativeText);
    c.control->setToolTip(name);
    c.control->setAccessibleDescription(name);
  }
}

}  // namespace hxt
