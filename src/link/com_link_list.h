#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "link/com_link.h"

namespace hxt {

// The links registered with a port, in registration order. Handlers run while the links are
// walked may unregister links (their own or others): such a link is only marked, skipped by
// the rest of the walk and dropped once the outermost walk ends.
class ComLinkList {
 public:
  bool contains(const TComLink* link) const {
    return link && std::find(links_.begin(), links_.end(), link) != links_.end();
  }
  void add(TComLink* link) { links_.push_back(link); }
  // False when the link is not registered.
  bool remove(const TComLink* link);

  // f(TComLink&) for every link still registered, also after f throws.
  template <class F>
  void for_each(F&& f);
  // Whether pred(const TComLink&) holds for a link still registered.
  template <class P>
  bool any_of(P&& pred) const {
    return std::any_of(links_.begin(), links_.end(),
                       [&](const TComLink* link) { return link && pred(*link); });
  }

 private:
  void drop_removed() {
    if (walking_ == 0) std::erase(links_, nullptr);
  }

  std::vector<TComLink*> links_;  // removed while being walked: null until the walk ends
  int walking_ = 0;
};

inline bool ComLinkList::remove(const TComLink* link) {
  auto it = link ? std::find(links_.begin(), links_.end(), link) : links_.end();
  if (it == links_.end()) return false;
  if (walking_ > 0) {
    *it = nullptr;
  } else {
    links_.erase(it);
  }
  return true;
}

template <class F>
void ComLinkList::for_each(F&& f) {
  ++walking_;
  try {
    for (std::size_t i = 0; i < links_.size(); ++i) {
      if (links_[i]) f(*links_[i]);
    }
  } catch (...) {
    --walking_;
    drop_removed();
    throw;
  }
  --walking_;
  drop_removed();
}

}  // namespace hxt
