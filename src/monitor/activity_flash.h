#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace hxt {

inline constexpr int flash_interval_ms = 200;  // LED_Timer

// READING and SAVING in the status bar: each accepted packet and each datalog line flashes
// once, one after the other, then the panels go blank and LED_Timer stops.
class ActivityFlash : public QObject {
  Q_OBJECT

 public:
  ActivityFlash();

  void packet_read() { read_flash_ = true; }
  void line_saved() { save_flash_ = true; }
  bool save_pending() const { return save_flash_; }
  bool running() const { return LED_Timer_.isActive(); }

  void Flash_Update();
  void Flash_Interval() { Flash_Update(); }  // LED_Timer

 signals:
  void read_text_changed(const QString& text);
  void save_text_changed(const QString& text);

 private:
  void show(QString& shown, const QString& text, void (ActivityFlash::*changed)(const QString&));

  QTimer LED_Timer_;
  QString read_text_;  // what the panels were last sent
  QString save_text_;
  bool read_flash_ = false;
  bool save_flash_ = false;
};

}  // namespace hxt
