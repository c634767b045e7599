/*
 * Throttles redraws with a single-shot precise timer; requests that arrive while the timer runs
 * merge into its one rendering.
 */
#include "display/refresh_pacer.h"

#include <utility>

namespace hxt {

RefreshPacer::RefreshPacer(std::function<void()> render, std::chrono::milliseconds interval,
                           QObject* parent)
    : QObject(parent), render_(std::move(render)), interval_(interval) {
  deferred_.setSingleShot(true);
  deferred_.setTimerType(Qt::PreciseTimer);
  connect(&deferred_, &QTimer::timeout, this, &RefreshPacer::render);
}

void RefreshPacer::request() {
  if (deferred_.isActive()) return;  // the rendering due draws this request's state too
  // Before the first rendering the elapsed timer is invalid, so a full interval counts as gone and
  // the first request draws at once. With a 100 ms interval and 30 ms since the last rendering,
  // the timer is set to 70 ms.
  const auto since = std::chrono::milliseconds(since_render_.isValid() ? since_render_.elapsed()
                                                                        : interval_.count());
  if (since >= interval_) {
    render();
    return;
  }
  deferred_.start(interval_ - since);
}

void RefreshPacer::cancel() {
  deferred_.stop();
}

void RefreshPacer::render() {
  since_render_.start();
  render_();
  emit drawn();
}

}  // namespace hxt
