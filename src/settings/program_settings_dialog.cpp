/*
 * A modal dialog over four WorkingSettings fields: two exclusive radio buttons choose use_settings
 * and three check boxes hold show_prompt, auto_reconnect and trip_notifications. The constructor
 * copies the current values into the widgets, and only ok_BClick copies them back, so a showing
 * closed any other way changes nothing. run_program_settings keeps the dialog on the stack for one
 * exec(), so its child widgets go when it returns.
 */
#include "settings/program_settings_dialog.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/access_keys.h"
#include "controls/dialog_parts.h"
#include "display/field_style.h"

namespace hxt {

// CustomizeWindowHint with only a title hint leaves the frame without a close button; settings_ is
// a reference, so the caller's WorkingSettings must outlive the dialog.
TSettings_F::TSettings_F(QWidget* owner, WorkingSettings& settings, const QColor& background)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings),
      save_RB(new QRadioButton(QStringLiteral("On exit, remember values for next time"), this)),
      defaults_RB(new QRadioButton(QStringLiteral("Use default values next time"), this)),
      ok_B(new QPushButton(QStringLiteral("OK"), this)),
      show_prompt_CB(new QCheckBox(QStringLiteral("Always show this prompt"), this)),
      auto_reconnect_CB(new QCheckBox(
          QStringLiteral("&Reconnect automatically after a communications loss"), this)),
      trip_notification_CB(
          new QCheckBox(QStringLiteral("Show a desktop notification for each new trip"), this)) {
  dress_dialog(this, "Settings_F", QStringLiteral("Program Settings"), background);

  set_object_names({{save_RB, "save_RB"},
                    {defaults_RB, "defaults_RB"},
                    {ok_B, "ok_B"},
                    {show_prompt_CB, "show_prompt_CB"},
                    {auto_reconnect_CB, "auto_reconnect_CB"},
                    {trip_notification_CB, "trip_notification_CB"}});
  trip_notification_CB->setAccessibleName(trip_notification_CB->text());

  QHBoxLayout* ok_row = ok_cancel_row(ok_B);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  layout->addWidget(save_RB);
  layout->addWidget(defaults_RB);
  layout->addLayout(ok_row);
  layout->addWidget(show_prompt_CB);
  layout->addWidget(auto_reconnect_CB);
  layout->addWidget(trip_notification_CB);
  // SetFixedSize sizes the dialog to its layout and stops the user resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  (settings.use_settings ? save_RB : defaults_RB)->setChecked(true);
  show_prompt_CB->setChecked(settings.show_prompt);
  auto_reconnect_CB->setChecked(settings.auto_reconnect);
  trip_notification_CB->setChecked(settings.trip_notifications);
  ok_B->setFocus();

  connect(ok_B, &QPushButton::clicked, this, &TSettings_F::ok_BClick);
  assign_access_keys(this);
}

// All four fields are written before accept(), so exec() returns only after the settings hold the
// shown choices; use_settings is true just when save_RB is checked.
void TSettings_F::ok_BClick() {
  settings_.show_prompt = show_prompt_CB->isChecked();
  settings_.auto_reconnect = auto_reconnect_CB->isChecked();
  settings_.trip_notifications = trip_notification_CB->isChecked();
  settings_.use_settings = save_RB->isChecked();
  accept();
}

void run_program_settings(QWidget* owner, WorkingSettings& settings, const QColor& background) {
  TSettings_F dialog(owner, settings, background);
  dialog.exec();
}

}  // namespace hxt
