/*
 * Exercises Optional: building, comparing, copying, moving, emptying and reading it. Counted keeps
 * a tally of live objects and flags for how it was last filled, which lets the lifetime test tell
 * a value assigned in place from one built anew.
 */
#include "platform/optional.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/internal_error.h"

namespace korvo {
namespace {

// Counts its live copies and how it was last filled, so that a test sees
// each value dropped exactly once and assigned rather than rebuilt.
struct Counted {
  explicit Counted(int* live) : live(live) { ++*live; }
  Counted(const Counted& o) : live(o.live) { ++*live; }
  Counted(Counted&& o) noexcept : live(o.live), moved_in(true) { ++*live; }
  // The temporary copy raises the count and its destruction lowers it again, so an assignment
  // leaves the tally unchanged.
  Counted& operator=(const Counted& o) {
    assigned = true;
    moved_in = false;
    return *this = Counted(o);
  }
  Counted& operator=(Counted&& o) noexcept {
    // Swapping keeps the tally right even when the two objects count into different integers: each
    // destructor lowers the counter its object then points to.
    std::swap(live, o.live);
    assigned = true;
    moved_in = true;
    return *this;
  }
  ~Counted() { --*live; }
  int* live;
  bool moved_in = false;
  // Both constructors that take another Counted leave this false, so true proves that an existing
  // object was assigned to.
  bool assigned = false;
};

TEST(Optional, BuildsFromAValueOrNothing) {
  Optional<std::string> none;
  EXPECT_FALSE(none.has_value());
  EXPECT_FALSE(none);
  EXPECT_EQ(none, nullopt);
  Optional<std::string> some = "abc";  // converts, as the value would
  ASSERT_TRUE(some);
  EXPECT_EQ(*some, "abc");
  EXPECT_EQ(some->size(), 3u);
  EXPECT_EQ(some.value_or("x"), "abc");
  EXPECT_EQ(none.value_or("x"), "x");
  Optional deduced = 5;
  static_assert(std::is_same_v<decltype(deduced), Optional<int>>);
  // The mismatch must show in the type trait, not as an error inside the constructor body.
  static_assert(!std::is_constructible_v<Optional<int>, std::string>);
  static_assert(std::is_nothrow_move_constructible_v<Optional<std::string>>);
}

// An empty Optional equals another empty one and nullopt, but no value; a bare value may stand on
// either side.
TEST(Optional, ComparesByPresenceThenValue) {
  const Optional<int> none, one = 1, other_one = 1, two = 2;
  EXPECT_EQ(none, Optional<int>());
  EXPECT_EQ(one, other_one);
  EXPECT_NE(one, two);
  EXPECT_NE(one, none);
  EXPECT_NE(none, one);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(1, one);
  EXPECT_NE(none, 1);
  EXPECT_NE(two, nullopt);
}

TEST(Optional, CopiesMovesAndDropsEachValueOnce) {
  int live = 0;
  {
    Optional<Counted> a = Counted(&live);
    EXPECT_EQ(live, 1);
    Optional<Counted> b = a;
    Optional<Counted> c = std::move(b);
    EXPECT_EQ(live, 3);  // b still holds its moved-from value
    EXPECT_TRUE(c->moved_in);
    b = nullopt;
    EXPECT_EQ(live, 2);
    b = a;  // into an empty one: built
    EXPECT_EQ(live, 3);
    EXPECT_FALSE(b->assigned);
    b = c;  // over a value: assigned
    EXPECT_EQ(live, 3);
    EXPECT_TRUE(b->assigned);
    c = Optional<Counted>();
    EXPECT_EQ(live, 2);
    a = std::move(c);  // from an empty one: dropped
    EXPECT_EQ(live, 1);
    EXPECT_FALSE(a);
    // b already holds a value, which emplace drops before building the new one, so the count stays
    // at 1. The returned reference is to the object inside b.
    Counted& held = b.emplace(&live);
    EXPECT_EQ(&held, &*b);
    EXPECT_EQ(live, 1);
    a = *b;
    EXPECT_EQ(live, 2);
    b.reset();
    // Resetting an empty Optional does nothing; a second drop would bring the count to 0.
    b.reset();
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0);
}

TEST(Optional, ReadingAnEmptyOneIsAnInternalError) {
  const Optional<std::string> none;
  EXPECT_THROW(none.value(), InternalError);
  Optional<int> some = 4;
  EXPECT_EQ(some.value(), 4);
  some = nullopt;
  // Emptied by assignment and read as an rvalue, it must throw just as the const lvalue above
  // does.
  EXPECT_THROW(std::move(some).value(), InternalError);
}

}  // namespace
}  // namespace korvo
