#include "src/internals/ctxt.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/vec.h"

namespace korvo::internals {
namespace {

TokenStream ident_at(std::string_view text, uint32_t span) {
  TokenStream s;
  s.push(TokenTree::ident(text, Span{span}));
  return s;
}

// An element that prints through its own `emit_tokens`, as syntax nodes do.
struct Node {
  Vec<uint32_t> spans;
};
// Found by argument-dependent lookup, so it has to stay in the same namespace as Node. With ids 2,
// 3 and 4 the message runs from 2 to 4; an empty list emits no tokens.
void emit_tokens(TokenStream& out, const Node& node) {
  for (uint32_t id : node.spans) out.push(TokenTree::ident("x", Span{id}));
}

// A message with a text form, as ParseError has.
struct Rendered {
  std::string to_string() const { return "rendered"; }
};

struct Expected {
  std::string text;
  uint32_t start;
  uint32_t end;
};

void expect_messages(const SpannedError& error, const Vec<Expected>& expected) {
  ASSERT_EQ(error.messages().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(error.messages()[i].text, expected[i].text);
    EXPECT_EQ(error.messages()[i].start.id, expected[i].start);
    EXPECT_EQ(error.messages()[i].end.id, expected[i].end);
  }
}

// Takes a plain function pointer, so only lambdas without captures can be passed. The text is
// copied out while the exception is still alive, and other exception types pass through to the
// test.
std::string internal_error_of(void (*f)()) {
  try {
    f();
  } catch (const InternalError& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// Records through `record`, then checks: what the expansions do.
template <class Record>
Optional<SpannedError> recorded(Record record) {
  return with_ctxt([&](Ctxt& cx) {
    record(cx);
    return std::move(cx).check();
  });
}

TEST(CtxtTest, NothingRecordedChecksCleanAndFinishesSilently) {
  bool was_open = false;
  bool now_checked = false;
  Optional<SpannedError> error = with_ctxt([&](Ctxt& cx) {
    was_open = !cx.checked();
    Optional<SpannedError> e = std::move(cx).check();
    now_checked = cx.checked();
    cx.finish();
    return e;
  });
  EXPECT_FALSE(error.has_value());
  EXPECT_TRUE(was_open);
  EXPECT_TRUE(now_checked);
}

TEST(CtxtTest, RecordsKeepOrderAndSpans) {
  Optional<SpannedError> error = recorded([](const Ctxt& cx) {
    cx.error_spanned_by(ident_at("a", 1), "A");
    cx.error_spanned_by(Node{{2, 3, 4}}, std::string("B"));
    cx.error_spanned_by(TokenTree::ident("c", Span{5}), std::string_view("C"));
  });
  ASSERT_TRUE(error.has_value());
  expect_messages(*error, {{"A", 1, 1}, {"B", 2, 4}, {"C", 5, 5}});

  // One compile error per record.
  size_t invocations = 0;
  for (const TokenTree& tree : error->error_tokens()) {
    if (tree.is_ident("compile_error")) ++invocations;
  }
  EXPECT_EQ(invocations, 3u);
}

TEST(CtxtTest, ElementWithoutTokensStandsAtCallSite) {
  Optional<SpannedError> error = recorded([](const Ctxt& cx) {
    cx.error_spanned_by(TokenStream(), "empty stream");
    cx.error_spanned_by(Node{}, Rendered{});
  });
  ASSERT_TRUE(error.has_value());
  expect_messages(*error, {{"empty stream", 0, 0}, {"rendered", 0, 0}});
}

TEST(CtxtTest, ParseErrorKeepsItsMessagesAmongTheOthers) {
  SpannedError parsed(Span{7}, Span{9}, "expected `,`");
  parsed.absorb(SpannedError(Span{10}, "second parser message"));

  Optional<SpannedError> error = recorded([&](const Ctxt& cx) {
    cx.error_spanned_by(ident_at("a", 1), "before");
    cx.parse_error(parsed);
    cx.error_spanned_by(ident_at("b", 2), "after");
  });
  ASSERT_TRUE(error.has_value());
  expect_messages(*error, {{"before", 1, 1},
                           {"expected `,`", 7, 9},
                           {"second parser message", 10, 10},
                           {"after", 2, 2}});
}

TEST(CtxtTest, UseAfterCheckIsInternalError) {
  EXPECT_EQ(internal_error_of([] {
              with_ctxt([](Ctxt& cx) {
                (void)std::move(cx).check();
                cx.error_spanned_by(ident_at("a", 1), "late");
              });
            }),
            "internal error: error recorded after the context was checked");
  EXPECT_EQ(internal_error_of([] {
              with_ctxt([](Ctxt& cx) {
                (void)std::move(cx).check();
                cx.parse_error(SpannedError(Span{1}, "late"));
              });
            }),
            "internal error: error recorded after the context was checked");
  EXPECT_EQ(internal_error_of([] {
              with_ctxt([](Ctxt& cx) {
                // The first check already takes this error out; the second fails because of the
                // earlier call, not because of what was recorded.
                cx.error_spanned_by(ident_at("a", 1), "once");
                (void)std::move(cx).check();
                (void)std::move(cx).check();
              });
            }),
            "internal error: context checked twice");
}

TEST(CtxtTest, UncheckedContextEndsTheCall) {
  // A clean context has to be checked as well: the throw depends on the missing check, not on
  // whether errors were recorded.
  EXPECT_EQ(internal_error_of([] { with_ctxt([](Ctxt&) {}); }), "forgot to check for errors");
  EXPECT_EQ(internal_error_of(
                [] { with_ctxt([](Ctxt& cx) { cx.error_spanned_by(ident_at("a", 1), "lost"); }); }),
            "forgot to check for errors");
  EXPECT_EQ(internal_error_of([] {
              with_ctxt([](Ctxt& cx) -> int {
                cx.error_spanned_by(ident_at("a", 1), "lost");
                // The value never reaches the caller, because the missing check throws in its
                // place.
                return 1;
              });
            }),
            "forgot to check for errors");
  EXPECT_EQ(internal_error_of([] { with_ctxt([](Ctxt& cx) { cx.finish(); }); }),
            "forgot to check for errors");
}

TEST(CtxtTest, ExceptionInFlightIsNotMasked) {
  // The body fails before it checks: its own failure is what arrives.
  EXPECT_EQ(internal_error_of([] {
              // The body has no return statement, which is fine only because internal_error
              // throws. If the missing check were reported here, it would replace the message that
              // explains the failure.
              with_ctxt([](Ctxt& cx) -> int {
                cx.error_spanned_by(ident_at("a", 1), "recorded");
                internal_error("the first failure");
              });
            }),
            "the first failure");

  // `finish` run by a destructor during unwinding stays silent.
  struct Probe {
    const Ctxt& cx;
    bool& threw;
    // Destructors are noexcept by default, so an exception escaping from here would end the
    // program. It is caught and noted in the flag, which the test reads afterwards.
    ~Probe() {
      try {
        cx.finish();
      } catch (const InternalError&) {
        threw = true;
      }
    }
  };
  bool threw = false;
  try {
    with_ctxt([&](Ctxt& cx) {
      Probe probe{cx, threw};
      // The throw destroys probe while the exception is in flight, so finish() runs on an
      // unchecked context during unwinding.
      throw std::runtime_error("unwinding");
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unwinding");
  }
  EXPECT_FALSE(threw);
}

}  // namespace
}  // namespace korvo::internals
