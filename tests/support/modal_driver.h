#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace hxt::test {

using ModalMatch = std::function<bool(QWidget*)>;
using ModalStep = std::function<void(QWidget*)>;

inline ModalMatch named(const QString& object_name) {
  return [object_name](QWidget* w) { return w->objectName() == object_name; };
}

inline ModalMatch titled(const QString& title) {
  return [title](QWidget* w) { return w->windowTitle() == title; };
}

// Runs `step` on the next shown modal widget that `match` accepts, from inside that widget's own
// event loop, so a test can drive a dialog that is blocked in exec(). A step that opens another
// modal dialog must queue that dialog's step first. If the widget never comes, the test fails
// and the modal widget that is up is rejected, so the run cannot hang.
inline void on_modal(ModalMatch match, ModalStep step, int turns_left = 20000) {
  QTimer::singleShot(1, qApp, [match = std::move(match), step = std::move(step), turns_left]() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible() && match(modal)) {
      step(modal);
      // A fatal assertion left the step early; close the dialog so that exec() returns.
      auto* dialog = qobject_cast<QDialog*>(modal);
      if (::testing::Test::HasFatalFailure() && dialog != nullptr && dialog->isVisible()) {
        dialog->reject();
      }
      return;
    }
    if (turns_left > 0) {
      on_modal(match, step, turns_left - 1);
      return;
    }
    ADD_FAILURE() << "expected modal widget did not appear";
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
}

// Clicks the button with the given object name; fails the test and rejects the dialog when the
// button is missing, so that exec() still returns.
inline void click(QWidget* dialog, const QString& button_name) {
  auto* button = dialog->findChild<QAbstractButton*>(button_name);
  if (button == nullptr) {
    ADD_FAILURE() << "no button " << button_name.toStdString();
    if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
    return;
  }
  button->click();
}

}  // namespace hxt::test
