#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

namespace hxt {

inline constexpr int silence_tick_ms = 3000;  // status_Timer
inline constexpr int32_t silence_limit_ms = 30000;

// Silence supervision: every 3 s without an accepted packet it ticks, and once more than 30 s
// have gone by it times out. Owns status_Timer.
class SilenceWatch : public QObject {
  Q_OBJECT

 public:
  SilenceWatch();

  int32_t silence_ms() const { return silence_ms_; }
  bool running() const { return status_Timer_.isActive(); }

  // A connect: the time counts from now, unless the timer already runs.
  void start();
  // Each accepted packet restarts the count.
  void packet_accepted();
  void stop() { status_Timer_.stop(); }

  // The timer's tick.
  void status_TimerTimer();

 signals:
  void ticked();     // 3 s more without a packet
  void timed_out();  // over the limit; the timer has stopped

 private:
  QTimer status_Timer_;
  int32_t silence_ms_ = 0;  // time since the last accepted packet or the connect
};

}  // namespace hxt
