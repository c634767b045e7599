/*
 * Sets up the window's keyboard access on construction: a File menu action for connecting, keys
 * for Exit and Help, and window-wide QShortcuts for switching pages and opening the port list.
 * Each key leads to the same TMainForm handler as the matching button, so a key and a click behave
 * alike. Where a button's caption stays unchanged, its key is named in its tooltip and accessible
 * description instead.
 */
#include "app/window_shortcuts.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include "app/main_form.h"
#include "display/details_page.h"
#include "display/main_page.h"

namespace hxt {
namespace {

const QKeySequence connect_key(Qt::CTRL | Qt::Key_E);
const QKeySequence details_key(Qt::CTRL | Qt::Key_D);
const QKeySequence main_key(Qt::CTRL | Qt::Key_M);
const QKeySequence port_list_key(Qt::ALT | Qt::Key_C);

// NativeText writes the key as the platform shows it.
QString key_text(const QKeySequence& key) {
  return key.toString(QKeySequence::NativeText);
}

// A caption the relay software fixes cannot carry a mnemonic; the key is told instead.
void describe_key(QWidget* widget, const QString& what, const QKeySequence& key) {
  const QString text = QStringLiteral("%1 (%2)").arg(what, key_text(key));
  widget->setToolTip(text);
  widget->setAccessibleDescription(text);
}

// Each shortcut is a child of the window, so it lives as long as the window and fires while the
// window is active.
template <typename Receiver, typename Slot>
void add_shortcut(QWidget* window, const QKeySequence& key, Receiver* receiver, Slot slot) {
  auto* shortcut = new QShortcut(key, window);
  QObject::connect(shortcut, &QShortcut::activated, receiver, slot);
}

}  // namespace

WindowShortcuts::WindowShortcuts(TMainForm& window) : QObject(&window), window_(window) {
  window.Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  window.Help2->setShortcut(QKeySequence(Qt::Key_F1));

  connect_ = new QAction(tr("&Connect / Disconnect"), &window);
  connect_->setObjectName(QStringLiteral("Connect1"));
  connect_->setShortcut(connect_key);
  // Inserted before Exit, so it shows above it in the File menu.
  window.File1->insertAction(window.Exit1, connect_);
  connect(connect_, &QAction::triggered, this, &WindowShortcuts::toggle_link);

  MainPage* main = window.Main_Panel;
  DetailsPage* details = window.Detail_Panel;
  describe_key(main->Comm_Button, tr("Connects or disconnects the chosen port"), connect_key);
  describe_key(main->Details, tr("Shows the Details page"), details_key);
  describe_key(details->Simple_Button, tr("Returns to the Main page"), main_key);
  describe_key(main->comport_CB, tr("The serial port the relay is on"), port_list_key);

  // A page key acts only from the other page; Ctrl+D on the Details page does nothing.
  add_shortcut(&window, details_key, this, [this] {
    if (window_.Main_Panel->isVisible()) window_.DetailsClick();
  });
  add_shortcut(&window, main_key, this, [this] {
    if (window_.Detail_Panel->isVisible()) window_.Simple_ButtonClick();
  });
  add_shortcut(&window, port_list_key, this, &WindowShortcuts::open_port_list);
}

void WindowShortcuts::toggle_link() {
  // While the Enable button is disabled the key does nothing, as a click would.
  if (window_.Main_Panel->Comm_Button->isEnabled()) window_.Comm_ButtonClick();
}

// As a click on the list: the ports are listed afresh before it opens.
void WindowShortcuts::open_port_list() {
  QComboBox* list = window_.Main_Panel->comport_CB;
  // A disabled list ignores the key.
  if (!list->isEnabled()) return;
  // The list is on the Main page, so that page is shown first.
  if (!window_.Main_Panel->isVisible()) window_.Simple_ButtonClick();
  list->setFocus(Qt::ShortcutFocusReason);
  // Refills the list, as opening it with a click does, before the popup shows it.
  window_.comport_CBDropDown();
  list->showPopup();
}

}  // namespace hxt
