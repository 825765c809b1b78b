#include "platform/contents.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/syntax.h"
#include "platform/vec.h"
#include "tests/cpp/item_test_util.h"

namespace korvo {
namespace {

using item_test::all_at;
using item_test::Source;

// A literal token written in source, as the attribute readers get it.
struct Lit {
  Source source;
  StringLiteralSyntax lit;

  explicit Lit(std::string_view literal_source) : source(literal_source) {
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor. The guard below then avoids reading a missing token; the literal
    // keeps its default one.
    EXPECT_EQ(source.tokens.size(), 1u) << literal_source;
    if (!source.tokens.empty()) lit.token = SyntaxToken(source.tokens[0]);
  }
  Span span() const { return lit.span(); }
};

// Every message at exactly the literal's span.
::testing::AssertionResult at_literal(const SpannedError& err, Span span) {
  // Both ends are compared, so a message that starts at the literal but runs past it is refused
  // too.
  for (const ErrorMessage& m : err.messages())
    if (m.start != span || m.end != span)
      return ::testing::AssertionFailure() << "`" << m.text << "` is not at the literal";
  return ::testing::AssertionSuccess();
}

// Returns a result instead of asserting, so the caller can stream the source text of the failing
// row. Works for any R that tests true on success and has error().
template <class R>
::testing::AssertionResult fails_at_literal(const R& r, Span span) {
  if (r) return ::testing::AssertionFailure() << "parsed";
  return at_literal(r.error(), span);
}

// `printed` is the tokens' text: blanks between trees except after a joint
// punct, so it also shows the spacing the lexer gave.
template <class T>
void check_accepted(const Vec<std::pair<const char*, const char*>>& cases) {
  for (const auto& [src, printed] : cases) {
    Lit l(src);
    Result<T> r = parse_contents<T>(l.lit);
    if (!r) {
      ADD_FAILURE() << src << ": " << r.error().text();
      continue;
    }
    TokenStream tokens = tokens_of(*r);
    EXPECT_EQ(tokens.to_string(), printed) << src;
    EXPECT_TRUE(all_at(tokens, l.span())) << src;
  }
}

template <class T>
void check_rejected(const Vec<std::pair<const char*, const char*>>& cases) {
  for (const auto& [src, message] : cases) {
    Lit l(src);
    Result<T> r = parse_contents<T>(l.lit);
    if (r) {
      ADD_FAILURE() << src << " parsed as " << tokens_of(*r).to_string();
      continue;
    }
    EXPECT_EQ(r.error().text(), message) << src;
    EXPECT_TRUE(at_literal(r.error(), l.span())) << src;
  }
}

TEST(Contents, Types) {
  check_accepted<TypeSyntax>({
      {R"("u8")", "u8"},
      {R"("String")", "String"},
      {R"("Vec<String>")", "Vec < String >"},
      {R"("&'static str")", "& 'static str"},
      {R"~("(u8, u16)")~", "(u8 , u16)"},
      {R"("[u8; 4]")", "[u8 ; 4]"},
      {R"("fn(u8) -> u8")", "fn (u8) -> u8"},
      {R"("dyn Trait")", "dyn Trait"},
      {R"("<T as Trait>::X")", "< T as Trait >:: X"},
      {R"("Self")", "Self"},
      // The value, not the source: escapes resolved, raw strings verbatim.
      {R"("Vec<\x75\u{38}>")", "Vec < u8 >"},
      {R"(r#"Option<&'a str>"#)", "Option <& 'a str >"},
      {R"("  u8 /* c */ ")", "u8"},
  });
  check_rejected<TypeSyntax>({
      {R"("Vec<")", "unexpected end of input, expected type"},
      {R"("")", "unexpected end of input, expected type"},
      {R"("u8 u8")", "unexpected token `u8`"},
      {R"("u8,")", "unexpected token `,`"},
  });
}

TEST(Contents, Paths) {
  check_accepted<PathSyntax>({
      {R"("other::Thing")", "other :: Thing"},
      {R"("Self")", "Self"},
      {R"("self::Self")", "self :: Self"},
      {R"("::a::b")", ":: a :: b"},
      {R"("crate::x")", "crate :: x"},
      {R"("a::B<T>")", "a :: B < T >"},
      {R"("B::<T, U>")", "B ::< T , U >"},
      {R"("Fn(A) -> B")", "Fn (A) -> B"},
  });
  // A qualified path is refused here, while the expression path parser below accepts one.
  check_rejected<PathSyntax>({
      {R"("")", "unexpected end of input, expected identifier"},
      {R"("a::")", "unexpected end of input, expected identifier"},
      {R"("a b")", "unexpected token `b`"},
      {R"("<T as X>::Y")", "expected identifier, found `<`"},
  });

  // Which style of arguments was written stays visible.
  Lit angle(R"("a::B<T>")");
  Lit turbofish(R"("B::<T, U>")");
  Result<PathSyntax> a = parse_contents<PathSyntax>(angle.lit);
  Result<PathSyntax> b = parse_contents<PathSyntax>(turbofish.lit);
  ASSERT_TRUE(a && b);
  // Fatal check before the dereference below. In a::B<T> the arguments belong to the second
  // segment, hence index 1; in B::<T, U> they belong to the first. Only the second form has the
  // leading :: stored in colon2.
  ASSERT_NE(a->segments.elements[1].angle(), nullptr);
  EXPECT_FALSE(a->segments.elements[1].angle()->colon2.has_value());
  ASSERT_NE(b->segments.elements[0].angle(), nullptr);
  EXPECT_TRUE(b->segments.elements[0].angle()->colon2.has_value());
}

TEST(Contents, ExpressionPaths) {
  check_accepted<ExpressionPathSyntax>({
      {R"("my::func")", "my :: func"},
      {R"("Option::is_none")", "Option :: is_none"},
      {R"("Thing::id")", "Thing :: id"},
      {R"("m")", "m"},
      {R"("Vec::<u8>::new")", "Vec ::< u8 >:: new"},
      {R"("<T as Trait>::f")", "< T as Trait >:: f"},
  });
  // Without the turbofish, < does not open arguments here: Vec is read as the whole path and < is
  // left over, which is the error reported. PathSyntax takes a::B<T> in the same position.
  check_rejected<ExpressionPathSyntax>({
      {R"("Vec<u8>::new")", "unexpected token `<`"},
      {R"~("f()")~", "unexpected token `(`"},
      {R"("1")", "expected identifier, found `1`"},
  });
}

TEST(Contents, WherePredicates) {
  struct Case {
    const char* src;
    int count;  // -1: fails
  };
  const Case cases[] = {
      {R"("T: Clone")", 1},
      {R"("T: Clone,")", 1},
      {R"("T: Serialize + 'a")", 1},
      {R"("'a: 'b")", 1},
      {R"~("for<'x> F: Fn(&'x str)")~", 1},
      {R"("T::Assoc: Clone")", 1},
      {R"("<T as X>::Y: Z")", 1},
      {R"("Vec<T>: Debug")", 1},
      {R"("A: B, C: D + E,")", 2},
      {R"("")", 0},
      {R"("  ")", 0},
      {R"(",")", -1},
      {R"(",,")", -1},
      {R"("T: A,,")", -1},
      {R"("T Clone")", -1},
      {R"("T: Clone U: Copy")", -1},
  };
  for (const Case& c : cases) {
    Lit l(c.src);
    Result<Vec<PredicateSyntax>> r = parse_contents_with(l.lit, parse_where_predicates);
    if (c.count < 0) {
      EXPECT_TRUE(fails_at_literal(r, l.span())) << c.src;
      continue;
    }
    ASSERT_TRUE(r) << c.src << ": " << r.error().text();
    EXPECT_EQ(static_cast<int>(r->size()), c.count) << c.src;
    for (const PredicateSyntax& p : *r) EXPECT_TRUE(all_at(tokens_of(p), l.span())) << c.src;
  }
}

// The lifetime loop as the `borrow` reader runs it.
Result<Vec<std::string>> lifetimes_of(const StringLiteralSyntax& lit) {
  return parse_contents_with(lit, [](ParseCursor& c) -> Result<Vec<std::string>> {
    Vec<std::string> seen;
    if (auto err =
            parse_lifetime_sum(c, [&](LifetimeSyntax lt) { seen.push_back(lt.to_string()); }))
      return std::move(*err);
    return seen;
  });
}

TEST(Contents, Lifetimes) {
  struct Case {
    const char* src;
    Vec<std::string> lifetimes;
    bool ok;
  };
  const Case cases[] = {
      {R"("'a + 'b")", {"'a", "'b"}, true},
      {R"("'a + 'a")", {"'a", "'a"}, true},
      {R"("'static")", {"'static"}, true},
      {R"("'a +")", {"'a"}, true},
      {R"("'_ + 'r#a")", {"'_", "'r#a"}, true},
      {R"("")", {}, true},
      {R"("'a 'b")", {}, false},
      {R"("a")", {}, false},
      {R"("'a'")", {}, false},
      {R"("+")", {}, false},
      {R"("'a + + 'b")", {}, false},
      {R"("'a, 'b")", {}, false},
  };
  for (const Case& c : cases) {
    Lit l(c.src);
    Result<Vec<std::string>> r = lifetimes_of(l.lit);
    if (!c.ok) {
      EXPECT_TRUE(fails_at_literal(r, l.span())) << c.src;
      continue;
    }
    ASSERT_TRUE(r) << c.src << ": " << r.error().text();
    EXPECT_EQ(*r, c.lifetimes) << c.src;
  }

  // A lifetime read before the failure was handed over already.
  Lit l(R"("'a 'b")");
  Vec<std::string> seen;
  Result<int> r = parse_contents_with(l.lit, [&](ParseCursor& c) -> Result<int> {
    if (auto err =
            parse_lifetime_sum(c, [&](LifetimeSyntax lt) { seen.push_back(lt.to_string()); }))
      return std::move(*err);
    return 0;
  });
  EXPECT_FALSE(r);
  EXPECT_EQ(seen, Vec<std::string>{"'a"});
}

// A suffix fails every successful parse, naming the suffix; a failing parse
// keeps its own error.
TEST(Contents, Suffix) {
  Lit ty(R"("u8"y)");
  Result<TypeSyntax> t = parse_contents<TypeSyntax>(ty.lit);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().text(), "unexpected suffix `y` on string literal");
  EXPECT_TRUE(at_literal(t.error(), ty.span()));

  Lit pred(R"("T: Clone"_suffix)");
  Result<Vec<PredicateSyntax>> p = parse_contents_with(pred.lit, parse_where_predicates);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().text(), "unexpected suffix `_suffix` on string literal");

  Lit empty(R"(""y)");
  Result<Vec<std::string>> e = lifetimes_of(empty.lit);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().text(), "unexpected suffix `y` on string literal");

  Lit raw(R"(r"a::b"q)");
  Result<PathSyntax> rp = parse_contents<PathSyntax>(raw.lit);
  ASSERT_FALSE(rp);
  EXPECT_EQ(rp.error().text(), "unexpected suffix `q` on string literal");

  Lit bad(R"("Vec<"y)");
  Result<TypeSyntax> b = parse_contents<TypeSyntax>(bad.lit);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().text(), "unexpected end of input, expected type");

  Lit left_over(R"("u8 u8"y)");
  Result<TypeSyntax> lo = parse_contents<TypeSyntax>(left_over.lit);
  ASSERT_FALSE(lo);
  EXPECT_EQ(lo.error().text(), "unexpected token `u8`");

  EXPECT_EQ(suffix_text(ty.lit), "y");
  EXPECT_EQ(string_value(ty.lit), "u8");
  EXPECT_EQ(suffix_text(Lit(R"("u8")").lit), "");
}

// Text the lexer rejects, or that no parser takes, fails at the literal
// and never crashes; tokens that are no string literal fail too.
TEST(Contents, HostileText) {
  const char* cases[] = {
      R"("'")",      R"("\\")",   R"("\"")",       R"("(")",       R"~(")")~",
      R"("(]")",     R"("/*")",   R"("/* /* */")", R"("\u{0}")",   R"("#")",
      R"("r#self")", R"("'a'b")", R"("1.e")",      R"("\"\\q\"")", R"("b'ab'")",
      R"("#[doc]")", R"("///")",  R"("€")",        R"("Vec<<<")",  R"("[[[[")",
  };
  for (const char* src : cases) {
    Lit l(src);
    Result<TypeSyntax> t = parse_contents<TypeSyntax>(l.lit);
    EXPECT_TRUE(fails_at_literal(t, l.span()))
        << src << " parsed as " << (t ? tokens_of(*t).to_string() : "");
    Result<Vec<PredicateSyntax>> p = parse_contents_with(l.lit, parse_where_predicates);
    EXPECT_TRUE(fails_at_literal(p, l.span())) << src;
  }

  // Deep nesting in the text is bounded.
  std::string deep = "\"" + std::string(5000, '(') + "u8" + std::string(5000, ')') + "\"";
  Lit d(deep);
  Result<TypeSyntax> dt = parse_contents<TypeSyntax>(d.lit);
  ASSERT_FALSE(dt);
  EXPECT_TRUE(at_literal(dt.error(), d.span()));

  for (const char* src : {R"(b"u8")", R"(c"u8")", R"('u')", "1", "br\"u8\""}) {
    Lit l(src);
    Result<TypeSyntax> t = parse_contents<TypeSyntax>(l.lit);
    ASSERT_FALSE(t) << src;
    EXPECT_EQ(t.error().text(), "expected a string literal") << src;
    EXPECT_FALSE(as_string_literal(l.lit.token)) << src;
  }
  EXPECT_TRUE(as_string_literal(Lit(R"(r#"x"#)").lit.token));
  EXPECT_TRUE(as_string_literal(Lit(R"("x"sfx)").lit.token));
}

}  // namespace
}  // namespace korvo
