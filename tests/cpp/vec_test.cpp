/*
 * Runs edits on small Vecs and compares the digits left in them with a literal string. Counted
 * elements add a second check: construction raises a counter that copies share and destruction
 * lowers it, so both a leak and a double drop show in the number. Those tests keep the counter
 * outside an inner block and expect zero once the block has ended. Plain ints and strings serve
 * for growth, positions and use as a range.
 */
#include "platform/vec.h"

#include <gtest/gtest.h>

#include <iterator>
#include <span>
#include <stdexcept>
#include <string>

namespace korvo {
namespace {

// Counts its live copies, so that a test sees each element dropped exactly
// once; a copy throws once `copies_left` runs out.
struct Counted {
  Counted(int* live, int value, int* copies_left = nullptr)
      : live(live), value(value), copies_left(copies_left) {
    ++*live;
  }
  Counted(const Counted& o) : live(o.live), value(o.value), copies_left(o.copies_left) {
    // Throws before the count goes up, since no destructor runs for an object whose constructor
    // threw. The value before the decrement decides: with 3, three copies succeed and the fourth
    // throws, leaving -1, so the budget must be set again before another throw can be expected.
    if (copies_left && (*copies_left)-- == 0) throw std::runtime_error("copy");
    ++*live;
  }
  // The source stays counted until its own destructor runs, so a moved-from element that is never
  // destroyed shows up in the tally.
  Counted(Counted&& o) noexcept : live(o.live), value(o.value), copies_left(o.copies_left) {
    ++*live;
  }
  // Assignment overwrites an object that is already counted, so it leaves the tally alone; it
  // spends no copy budget either.
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) noexcept = default;
  ~Counted() { --*live; }
  bool operator==(const Counted& o) const { return value == o.value; }
  int* live;
  int value;
  int* copies_left;
};

// Values must stay single digits, or the joined string would be ambiguous.
std::string values(const Vec<Counted>& v) {
  std::string out;
  for (const Counted& c : v) out += std::to_string(c.value);
  return out;
}

TEST(Vec, GrowsKeepingItsElementsInOrder) {
  int live = 0;
  {
    Vec<Counted> v;
    for (int i = 0; i < 9; ++i) v.emplace_back(&live, i);
    EXPECT_EQ(values(v), "012345678");
    EXPECT_EQ(live, 9);
    EXPECT_EQ(v.front().value, 0);
    EXPECT_EQ(v.back().value, 8);
    // An element of the Vec itself, pushed while the buffer is full and
    // again while it is not.
    while (v.size() < 16) v.push_back(v[0]);
    // With capacities doubling from one, 16 elements fill the buffer, so v[1] refers into storage
    // that this push replaces; its value has to be taken before the old elements go.
    v.push_back(v[1]);
    v.push_back(v.back());
    EXPECT_EQ(values(v), "012345678000000011");
    v.pop_back();
    v.erase(v.begin() + 3, v.end());
    EXPECT_EQ(values(v), "012");
    EXPECT_EQ(live, 3);
    v.reserve(100);
    EXPECT_EQ(values(v), "012");
  }
  EXPECT_EQ(live, 0);
}

TEST(Vec, AppendingRangesReallocatesRarely) {
  // Growing to exactly the size asked for on every append would move the
  // whole list each time: quadratic in its length.
  Vec<int> v;
  const int one[] = {7};
  int moves = 0;
  for (int i = 0; i < 1000; ++i) {
    const int* before = v.data();
    v.insert(v.end(), std::begin(one), std::end(one));
    if (v.data() != before) ++moves;
  }
  EXPECT_EQ(v.size(), 1000u);
  EXPECT_LE(moves, 20);  // doubling from one: 11
}

TEST(Vec, InsertsAndErasesAnywhere) {
  struct Case {
    const char* what;
    void (*edit)(Vec<int>&);
    const char* after;
  };
  // Inserting v[3] at the front needs its value taken before the shift: read after moving up in
  // place, slot 3 would hold 3 and give 31234.
  const Case cases[] = {
      {"one at the front", [](Vec<int>& v) { v.insert(v.begin(), 9); }, "91234"},
      {"one in the middle", [](Vec<int>& v) { v.insert(v.begin() + 2, 9); }, "12934"},
      {"one at the end", [](Vec<int>& v) { v.insert(v.end(), 9); }, "12349"},
      {"an element of its own, at the front", [](Vec<int>& v) { v.insert(v.begin(), v[3]); },
       "41234"},
      {"a range in the middle",
       [](Vec<int>& v) {
         const int more[] = {7, 8, 9};
         v.insert(v.begin() + 1, std::begin(more), std::end(more));
       },
       "1789234"},
      {"a range at the end",
       [](Vec<int>& v) {
         const Vec<int> more = {7, 8};
         v.insert(v.end(), more.begin(), more.end());
       },
       "123478"},
      {"erase the front", [](Vec<int>& v) { v.erase(v.begin()); }, "234"},
      {"erase the back", [](Vec<int>& v) { v.erase(v.end() - 1); }, "123"},
      {"erase a middle range", [](Vec<int>& v) { v.erase(v.begin() + 1, v.begin() + 3); }, "14"},
      {"erase the tail", [](Vec<int>& v) { v.erase(v.begin() + 1, v.end()); }, "1"},
      {"erase nothing", [](Vec<int>& v) { v.erase(v.begin() + 2, v.begin() + 2); }, "1234"},
      {"resize smaller", [](Vec<int>& v) { v.resize(2); }, "12"},
      {"resize larger", [](Vec<int>& v) { v.resize(6); }, "123400"},
      {"assign",
       [](Vec<int>& v) {
         const int other[] = {5, 6};
         v.assign(std::begin(other), std::end(other));
       },
       "56"},
  };
  for (const Case& c : cases) {
    Vec<int> v = {1, 2, 3, 4};
    c.edit(v);
    std::string got;
    for (int x : v) got += std::to_string(x);
    EXPECT_EQ(got, c.after) << c.what;
  }
}

TEST(Vec, CopiesMovesAndDropsEachElementOnce) {
  int live = 0;
  {
    Vec<Counted> a;
    for (int i = 0; i < 5; ++i) a.emplace_back(&live, i);
    Vec<Counted> b = a;
    EXPECT_EQ(live, 10);
    EXPECT_EQ(a, b);
    Vec<Counted> c = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(live, 10);
    b = c;
    // The five elements c held are dropped and a gives up its own, so the count falls from 15 to
    // 10.
    c = std::move(a);
    EXPECT_EQ(live, 10);
    Vec<Counted>& same = c;
    c = std::move(same);
    EXPECT_EQ(values(c), "01234");
    a = b;
    a.erase(a.begin() + 1, a.begin() + 4);
    EXPECT_EQ(values(a), "04");
    // Two in a, five in b and five in c.
    EXPECT_EQ(live, 12);
    EXPECT_NE(a, b);
    b.clear();
    EXPECT_EQ(live, 7);
  }
  EXPECT_EQ(live, 0);
}

TEST(Vec, ACopyThatThrowsLeavesNothingBehind) {
  int live = 0;
  int copies_left = 1000;
  {
    Vec<Counted> v;
    for (int i = 0; i < 6; ++i) v.emplace_back(&live, i, &copies_left);
    // Elements 0, 1 and 2 are copied and the fourth copy throws. The constructor must drop those
    // three itself, because the destructor of a Vec that was not fully built does not run.
    copies_left = 3;
    EXPECT_THROW(Vec<Counted> copy(v), std::runtime_error);
    EXPECT_EQ(live, 6);
    // Emplacing builds from the arguments, so filling up to 8 needs no copy; push_back of an
    // lvalue does, and its throw must leave the list as it was.
    copies_left = 0;
    while (v.size() < 8) v.emplace_back(&live, 0, &copies_left);
    EXPECT_THROW(v.push_back(v[0]), std::runtime_error);  // buffer full
    EXPECT_EQ(values(v), "01234500");
  }
  EXPECT_EQ(live, 0);
}

TEST(Vec, ServesAsARangeForSpansAndLoops) {
  Vec<std::string> names = {"a", "b"};
  // The arguments go to the string constructor that takes a count and a character.
  names.emplace_back(3, 'c');
  std::span<const std::string> view = names;
  ASSERT_EQ(view.size(), 3u);
  EXPECT_EQ(view[2], "ccc");
  EXPECT_EQ(view.data(), names.data());
  const Vec<int> counts(4);
  for (int n : counts) EXPECT_EQ(n, 0);
  EXPECT_EQ(counts.size(), 4u);
}

}  // namespace
}  // namespace korvo
