#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace hxt {

// Paces the redrawing of the pages: a request renders at once when the last rendering is at
// least one interval old, otherwise once when the interval is up, with whatever is latest then.
// A relay's few packets a second each show at once; a fast stream is drawn at the interval's
// rate, while every packet is still counted and logged below.
class RefreshPacer : public QObject {
  Q_OBJECT

 public:
  RefreshPacer(std::function<void()> render, std::chrono::milliseconds interval,
               QObject* parent = nullptr);

  void request();
  // Drops a rendering still due: what it would draw is no longer to be shown.
  void cancel();
  bool pending() const { return deferred_.isActive(); }

 signals:
  // After each rendering.
  void drawn();

 private:
  void render();

  std::function<void()> render_;
  std::chrono::milliseconds interval_;
  QElapsedTimer since_render_;
  QTimer deferred_;
};

}  // namespace hxt
