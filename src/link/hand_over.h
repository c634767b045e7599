#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

class QObject;

namespace hxt {

// Carries a watcher's work to the thread that created it (the user-interface thread) through
// that thread's Qt event loop, one job at a time, and lets that thread serve a queued job
// itself while it waits for the watcher to end, so that neither waits for the other forever.
class HandOver {
 public:
  HandOver();  // on the thread that is to run the jobs
  ~HandOver();
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

  // What the watcher does while it waits for a job: `call` every `every` until the job is done.
  // A job done sooner costs no wake-up of its own.
  struct Waiting {
    std::chrono::nanoseconds every{0};
    std::function<void()> call;
  };

  // Watcher side. run() waits until the job has run and rethrows what it threw; meanwhile, if
  // given, runs on the watcher first, while the job may be running, then waiting, if given,
  // for the rest of the wait. post() waits only until the job has been taken, and what it
  // throws goes to the event loop. Both answer false, running nothing, once the hand-over is
  // closed.
  bool run(std::function<void()> job, const std::function<void()>& meanwhile = nullptr,
           const Waiting* waiting = nullptr);
  bool post(std::function<void()> job);
  void watcher_finished();

  // Owning thread side.
  void serve();
  // Serves queued jobs until the watcher has finished; answers the first exception that a
  // posted job threw meanwhile.
  std::exception_ptr serve_until_finished();
  // A job that the watcher waits on is running on this thread right now.
  bool running_awaited_job() const { return running_awaited_job_; }
  // Refuses further jobs and drops the receiver of the posted events.
  void close();

 private:
  enum class State { idle, queued, taken, done };
  bool hand(std::function<void()> job, bool await_end, const std::function<void()>& meanwhile,
            const Waiting* waiting);

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::idle;
  std::function<void()> pending_;
  bool await_end_ = false;
  std::exception_ptr error_;
  bool closed_ = false;
  bool finished_ = false;
  QObject* receiver_ = nullptr;
  bool running_awaited_job_ = false;  // owning thread only
};

}  // namespace hxt
