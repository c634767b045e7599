#include "monitor/activity_flash.h"

namespace hxt {

ActivityFlash::ActivityFlash() {
  LED_Timer_.setInterval(flash_interval_ms);
  connect(&LED_Timer_, &QTimer::timeout, this, &ActivityFlash::Flash_Interval);
}

void ActivityFlash::Flash_Update() {
  // Both panels blank, then at most one of them lit: only what results is sent, and only
  // when it differs from what the panels show, so a steady stream repaints nothing here.
  QString read;
  QString save;
  if (!LED_Timer_.isActive()) LED_Timer_.start();
  if (read_flash_) {
    read_flash_ = false;
    read = QStringLiteral("READING");
  } else if (save_flash_) {
    save_flash_ = false;
    save = QStringLiteral("SAVING");
  } else {
    LED_Timer_.stop();
  }
  show(read_text_, read, &ActivityFlash::read_text_changed);
  show(save_text_, save, &ActivityFlash::save_text_changed);
}

void ActivityFlash::show(QString& shown, const QString& text,
                         void (ActivityFlash::*changed)(const QString&)) {
  if (shown == text) return;  // the panels start blank, as read_text_ and save_text_ do
  shown = text;
  emit(this->*changed)(text);
}

}  // namespace hxt
