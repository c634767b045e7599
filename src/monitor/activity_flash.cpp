#include "monitor/activity_flash.h"

namespace hxt {

ActivityFlash::ActivityFlash() {
  LED_Timer_.setInterval(flash_interval_ms);
  connect(&LED_Timer_, &QTimer::timeout, this, &ActivityFlash::Flash_Interval);
}

void ActivityFlash::Flash_Update() {
  emit read_text_changed(QString());
  emit save_text_changed(QString());
  if (!LED_Timer_.isActive()) LED_Timer_.start();
  if (read_flash_) {
    read_flash_ = false;
    emit read_text_changed(QStringLiteral("READING"));
  } else if (save_flash_) {
    save_flash_ = false;
    emit save_text_changed(QStringLiteral("SAVING"));
  } else {
    LED_Timer_.stop();
  }
}

}  // namespace hxt
