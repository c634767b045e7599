#include "link/com_link_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace hxt {
namespace {

// Three links that note their name when walked.
struct Links {
  Links() {
    for (TComLink* link : {&a, &b, &c}) list.add(link);
  }
  std::string walk() {
    std::string seen;
    list.for_each([&](TComLink& link) {
      seen += &link == &a ? 'a' : &link == &b ? 'b' : 'c';
      if (&link == &a && on_a) on_a();
    });
    return seen;
  }

  TComLink a, b, c;
  ComLinkList list;
  std::function<void()> on_a;
};

TEST(ComLinkList, ALinkRemovedDuringAWalkIsSkippedAndDroppedAfterIt) {
  Links l;
  // The first link's handler unregisters itself and the last one, as a client closing down does.
  l.on_a = [&] {
    EXPECT_TRUE(l.list.remove(&l.a));
    EXPECT_TRUE(l.list.remove(&l.c));
    EXPECT_FALSE(l.list.contains(&l.c));
    EXPECT_FALSE(l.list.remove(&l.c));  // not registered twice over
  };
  EXPECT_EQ(l.walk(), "ab");
  EXPECT_FALSE(l.list.contains(&l.a));
  EXPECT_TRUE(l.list.contains(&l.b));
  EXPECT_EQ(l.walk(), "b");
  // Registered again after the walk, a link comes last.
  l.on_a = nullptr;
  l.list.add(&l.a);
  EXPECT_EQ(l.walk(), "ba");
}

TEST(ComLinkList, ANestedWalkLeavesTheRemovedLinkMarkedUntilTheOuterOneEnds) {
  Links l;
  std::string inner;
  l.on_a = [&] {
    l.list.remove(&l.b);
    l.list.for_each([&](TComLink&) { inner += '.'; });
    // The outer walk still stands on index 0: a link erased now would shift the others.
    l.list.add(&l.b);
  };
  EXPECT_EQ(l.walk(), "acb");
  EXPECT_EQ(inner, "..");  // a and c; b was removed
  l.on_a = nullptr;
  EXPECT_EQ(l.walk(), "acb");
}

TEST(ComLinkList, AHandlerThatThrowsStillLeavesTheListClean) {
  Links l;
  l.on_a = [&] {
    l.list.remove(&l.b);
    throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(l.walk(), std::runtime_error);
  l.on_a = nullptr;
  EXPECT_EQ(l.walk(), "ac");
  EXPECT_TRUE(l.list.remove(&l.c));  // erased at once outside a walk
  EXPECT_EQ(l.walk(), "a");
}

TEST(ComLinkList, AnyOfLooksOnlyAtLinksStillRegistered) {
  Links l;
  l.b.OnRxBuf = [](const char*, int) {};
  const auto reads = [](const TComLink& link) { return static_cast<bool>(link.OnRxBuf); };
  EXPECT_TRUE(l.list.any_of(reads));
  l.on_a = [&] {
    l.list.remove(&l.b);
    EXPECT_FALSE(l.list.any_of(reads));
  };
  l.walk();
  EXPECT_FALSE(l.list.any_of(reads));
  EXPECT_FALSE(l.list.contains(nullptr));
  EXPECT_FALSE(l.list.remove(nullptr));
}

}  // namespace
}  // namespace hxt
