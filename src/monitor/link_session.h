#pragma once

#include <cstdint>

namespace hxt {

// The guard against re-entry through a nested event loop. Anything a handler emits may run an
// event loop (pending events, a dialog) in which the user, or a timer, takes the link offline;
// a handler that resumes after such a call asks its ticket whether the link it was serving is
// still the one that runs, and stops if not.
class LinkSession {
 public:
  class Ticket {
   public:
    explicit Ticket(uint64_t number) : number_(number) {}

   private:
    friend class LinkSession;
    uint64_t number_;
  };

  Ticket ticket() const { return Ticket(number_); }
  bool still(Ticket ticket) const { return ticket.number_ == number_; }
  // The link went offline: every ticket handed out so far is void.
  void end() { ++number_; }

 private:
  uint64_t number_ = 0;
};

}  // namespace hxt
