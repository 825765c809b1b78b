/*
 * Exercises OneOf, a value that holds exactly one of several listed types: how a form is chosen,
 * replaced, visited and read. Forms is the shared test type, and its Counted member raises and
 * lowers an outside counter, so a leaked or doubly dropped value shows up as a wrong count.
 */
#include "platform/one_of.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/internal_error.h"
#include "platform/one_of_members.h"

namespace korvo {
namespace {

// Counts its live copies, so that a test sees each form dropped exactly once.
struct Counted {
  explicit Counted(int* live) : live(live) { ++*live; }
  Counted(const Counted& o) : live(o.live) { ++*live; }
  Counted(Counted&& o) noexcept : live(o.live) { ++*live; }
  // With assignment deleted, OneOf can replace one Counted by another only by dropping the old and
  // building the new.
  Counted& operator=(const Counted&) = delete;
  ~Counted() { --*live; }
  int* live;
};

using Forms = OneOf<int, std::string, Counted>;

}  // namespace

KORVO_ONE_OF_MEMBERS(Forms)

namespace {

TEST(OneOf, HoldsTheFormItsValueIsOrConvertsTo) {
  // A default-built OneOf holds its first listed form, value-initialized, hence 0.
  Forms first;
  EXPECT_EQ(first.index(), 0u);
  EXPECT_EQ(get<int>(first), 0);
  Forms exact = 7;
  EXPECT_EQ(get<int>(exact), 7);
  Forms converted = "abc";  // only std::string takes a const char*
  ASSERT_TRUE(holds_alternative<std::string>(converted));
  EXPECT_EQ(*get_if<std::string>(&converted), "abc");
  EXPECT_EQ(get_if<int>(&converted), nullptr);
  EXPECT_EQ(get_if<int>(static_cast<Forms*>(nullptr)), nullptr);
  // Forms that no value or several could build are not offered.
  static_assert(!std::is_constructible_v<Forms, double*>);
  // An int converts to long and to short and matches neither exactly, so the choice would be
  // ambiguous.
  static_assert(!std::is_constructible_v<OneOf<long, short>, int>);
}

TEST(OneOf, CopiesMovesAndDropsEachFormOnce) {
  int live = 0;
  {
    Forms a = Counted(&live);
    EXPECT_EQ(live, 1);
    Forms b = a;
    Forms c = std::move(b);
    EXPECT_EQ(live, 3);  // b still holds its moved-from value
    b = std::string("s");
    EXPECT_EQ(live, 2);
    // Both sides hold a Counted: a's old one goes and a copy of c's comes, so the count stays at
    // 2.
    a = c;
    EXPECT_EQ(live, 2);
    c = 5;
    EXPECT_EQ(live, 1);
    a = std::move(b);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(get<std::string>(a), "s");
    // Leaves a Counted in b so that the end of the scope has one to drop.
    b = Counted(&live);
  }
  EXPECT_EQ(live, 0);
}

TEST(OneOf, VisitCallsWithTheFormHeld) {
  auto size = [](const auto& form) -> size_t {
    if constexpr (std::is_same_v<std::decay_t<decltype(form)>, std::string>) {
      return form.size();
    } else if constexpr (std::is_same_v<std::decay_t<decltype(form)>, int>) {
      return static_cast<size_t>(form);
    } else {
      // Reached only for Counted; 100 differs from the results of the other two forms.
      return 100;
    }
  };
  int live = 0;
  const Forms forms[] = {4, std::string("abc"), Counted(&live)};
  EXPECT_EQ(visit(size, forms[0]), 4u);
  EXPECT_EQ(visit(size, forms[1]), 3u);
  EXPECT_EQ(visit(size, forms[2]), 100u);
}

TEST(OneOf, ReadingAFormNotHeldIsAnInternalError) {
  const Forms f = 3;
  EXPECT_THROW(get<std::string>(f), InternalError);
  Forms g = "x";
  EXPECT_THROW(get<int>(g), InternalError);
}

}  // namespace
}  // namespace korvo
