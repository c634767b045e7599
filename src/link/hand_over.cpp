/*
 * Moves jobs from a watcher thread to the thread that built the HandOver: hand stores the single
 * pending job under the mutex and posts an empty event, and serve, reached from that event or from
 * serve_until_finished, takes it. state_ runs idle, queued, taken, done and back to idle; post
 * returns once taken, run once done, rethrowing the job's exception.
 */
#include "link/hand_over.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <utility>

namespace hxt {
namespace {

// Receives the posted events on the owning thread. The events carry nothing: the job waits
// in the hand-over, under its lock.
class HandOverReceiver : public QObject {
 public:
  explicit HandOverReceiver(HandOver& hand_over) : hand_over_(hand_over) {}

 protected:
  void customEvent(QEvent*) override { hand_over_.serve(); }

 private:
  HandOver& hand_over_;
};

QEvent::Type hand_over_event_type() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

HandOver::HandOver() : receiver_(new HandOverReceiver(*this)) {
  hand_over_event_type();
}

HandOver::~HandOver() {
  delete receiver_;
}

bool HandOver::run(std::function<void()> job, const std::function<void()>& meanwhile,
                   const Waiting* waiting) {
  return hand(std::move(job), true, meanwhile, waiting);
}

bool HandOver::post(std::function<void()> job) {
  return hand(std::move(job), false, nullptr, nullptr);
}

bool HandOver::hand(std::function<void()> job, bool await_end,
                    const std::function<void()>& meanwhile, const Waiting* waiting) {
  std::unique_lock lock(mutex_);
  if (closed_) return false;
  pending_ = std::move(job);
  await_end_ = await_end;
  state_ = State::queued;
  // Either path may serve the job first; the other then finds state_ no longer queued and returns.
  QCoreApplication::postEvent(receiver_, new QEvent(hand_over_event_type()));
  // Wakes serve_until_finished if the owning thread is blocked there.
  changed_.notify_all();
  if (meanwhile) {
    lock.unlock();
    meanwhile();
    lock.lock();
  }
  const auto over = [&] { return state_ == (await_end ? State::done : State::taken); };
  if (waiting && waiting->call) {
    // wait_for with a predicate answers false only on timeout, so call runs once per elapsed
    // period.
    while (!changed_.wait_for(lock, waiting->every, over)) {
      lock.unlock();
      waiting->call();
      lock.lock();
    }
  }
  changed_.wait(lock, over);
  state_ = State::idle;
  if (std::exception_ptr error = std::exchange(error_, nullptr)) {
    lock.unlock();
    std::rethrow_exception(error);
  }
  return true;
}

void HandOver::watcher_finished() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

void HandOver::serve() {
  std::unique_lock lock(mutex_);
  if (state_ != State::queued) return;
  std::function<void()> job = std::exchange(pending_, nullptr);
  state_ = State::taken;
  // A posted job frees the watcher before it runs, and what it throws leaves serve.
  if (!await_end_) {
    changed_.notify_all();
    lock.unlock();
    job();
    return;
  }
  lock.unlock();
  std::exception_ptr error;
  // Saved and restored, so a job that serves another job while it runs keeps the flag set
  // afterwards.
  const bool outer = std::exchange(running_awaited_job_, true);
  try {
    job();
  } catch (...) {
    error = std::current_exception();
  }
  running_awaited_job_ = outer;
  lock.lock();
  error_ = error;
  state_ = State::done;
  changed_.notify_all();
}

std::exception_ptr HandOver::serve_until_finished() {
  std::exception_ptr first_error;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // A job still queued is served even after the watcher has finished.
      changed_.wait(lock, [&] { return state_ == State::queued || finished_; });
      if (state_ != State::queued) return first_error;
    }
    try {
      serve();
    } catch (...) {
      if (!first_error) first_error = std::current_exception();
    }
  }
}

void HandOver::close() {
  QObject* receiver;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    receiver = std::exchange(receiver_, nullptr);
  }
  // Deleted outside the lock; Qt drops the events still posted to it.
  delete receiver;
}

}  // namespace hxt
