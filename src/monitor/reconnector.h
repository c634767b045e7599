#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

namespace hxt {

class LinkMonitor;

inline constexpr int reconnect_first_ms = 1000;
inline constexpr int reconnect_longest_ms = 60000;

// Keeps a link up without anyone at the screen: whenever the link is lost (silence, the device
// gone) or cannot be opened, it tries the same port again after a back-off that doubles from
// 1 s to 60 s, forever, and starts again at 1 s once packets flow. Owns one timer.
class Reconnector : public QObject {
  Q_OBJECT

 public:
  explicit Reconnector(LinkMonitor& monitor);

  // Keeps the link to this port entry up, connecting now.
  void keep_up(const std::string& port_entry);
  // The user disconnected, or the program stops: no more attempts.
  void stop();
  bool active() const { return active_; }
  // Between a loss and the next attempt.
  bool waiting() const { return active_ && timer_.isActive(); }
  int next_delay_ms() const { return delay_ms_; }

 signals:
  // Before each attempt after the first, with the delay that was waited.
  void retrying(const QString& port, int waited_ms);
  // A wait for the next attempt began.
  void wait_started();

 private:
  void lost();
  void attempt();

  LinkMonitor& monitor_;
  QTimer timer_;
  std::string port_entry_;
  int delay_ms_ = reconnect_first_ms;
  bool active_ = false;
};

}  // namespace hxt
