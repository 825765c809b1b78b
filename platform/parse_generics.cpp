// Generic parameters, where clauses and predicates.
#include "platform/parse_internal.h"

namespace korvo {

using namespace parse_detail;

namespace {

// `'b + 'c`, trailing `+` allowed, possibly none.
Result<SeparatedList<LifetimeSyntax>> parse_lifetime_bounds(ParseCursor& c) {
  SeparatedList<LifetimeSyntax> out;
  // Reading stops at the first token that is not a lifetime, so an empty list is a success. `'b +
  // 'c +` gives two elements and two separators; without the last `+` there is one separator
  // fewer.
  while (c.peek_lifetime()) {
    KORVO_TRY(lt, parse_lifetime(c));
    out.elements.push_back(std::move(lt));
    if (!c.peek_op("+")) break;
    out.separators.push_back(c.advance());
  }
  return out;
}

// A const default: a block, an identifier, a literal or `-literal`, or an
// expression fragment.
Result<Vec<SyntaxToken>> parse_const_default(ParseCursor& c) {
  Vec<SyntaxToken> out;
  if (c.peek_group(Delimiter::None)) {
    out.push_back(c.advance_tree());
    return out;
  }
  const TokenTree* t = c.peek();
  if (t && (t->is_group(Delimiter::Brace) || t->is_ident() || t->is_literal())) {
    out.push_back(c.advance());
    return out;
  }
  if (c.peek_op("-")) {
    const TokenTree* n = c.peek(1);
    if (n && n->is_literal()) {
      out.push_back(c.advance());
      out.push_back(c.advance());
      return out;
    }
  }
  return c.error_expected("const default");
}

// Reads optional attributes, then picks the kind of parameter from the next token: a lifetime,
// `const`, or else an identifier for a type parameter. The separator or closing `>` is left to
// parse_generics.
Result<ParamSyntax> parse_param(ParseCursor& c) {
  ParamSyntax out;
  if (c.peek_punct('#')) {
    KORVO_TRY(attrs, parse_outer_attributes(c));
    out.attrs = std::move(attrs);
  }
  if (c.peek_lifetime()) {
    LifetimeParam lp;
    KORVO_TRY(lt, parse_lifetime(c));
    lp.lifetime = std::move(lt);
    if (c.peek_op(":")) {
      lp.colon = c.advance();
      KORVO_TRY(bounds, parse_lifetime_bounds(c));
      lp.bounds = std::move(bounds);
    }
    out.kind = std::move(lp);
    return out;
  }
  if (c.peek_keyword("const")) {
    ConstParam cp;
    cp.const_token = c.advance();
    KORVO_TRY(ident, c.expect_ident());
    cp.ident = std::move(ident);
    // A const parameter must state its type, whereas the `:` after a lifetime or type parameter is
    // optional.
    if (!c.peek_op(":")) return c.error_expected("`:`");
    cp.colon = c.advance();
    KORVO_TRY(ty, parse_type(c, true));
    cp.ty = std::move(ty);
    if (c.peek_op("=")) {
      ConstDefault d;
      d.eq = c.advance();
      KORVO_TRY(tokens, parse_const_default(c));
      d.tokens = std::move(tokens);
      cp.default_value = std::move(d);
    }
    out.kind = std::move(cp);
    return out;
  }
  const TokenTree* t = c.peek();
  if (!t || !is_segment_ident(*t)) return c.error_expected("generic parameter");
  TypeParam tp;
  tp.ident = c.advance();
  if (c.peek_op(":")) {
    tp.colon = c.advance();
    KORVO_TRY(bounds, parse_bounds(c, true));
    tp.bounds = std::move(bounds);
  }
  // Bounds and default are independent, but the bounds must come first: `T`, `T: Copy`, `T = u8`
  // and `T: Copy = u8` are all accepted.
  if (c.peek_op("=")) {
    TypeDefault d;
    d.eq = c.advance();
    KORVO_TRY(ty, parse_type(c, true));
    d.ty = std::move(ty);
    tp.default_value = std::move(d);
  }
  out.kind = std::move(tp);
  return out;
}

// Decides whether the loop in parse_where_clause goes on; a token refused here is left for the
// caller.
bool can_begin_predicate(const ParseCursor& c) {
  return c.peek_lifetime() || can_begin_type(c);
}

}  // namespace

// Without a `<` this succeeds with no parameters and consumes nothing. A `where` clause is not
// read here, since its place depends on the item; callers attach it themselves.
Result<GenericsSyntax> parse_generics(ParseCursor& c) {
  GenericsSyntax out;
  if (!c.peek_punct('<')) return out;
  out.lt = c.advance();
  while (!c.peek_punct('>')) {
    KORVO_TRY(param, parse_param(c));
    out.params.elements.push_back(std::move(param));
    // `<A, B>` leaves here with one separator. `<A, B,>` stores two and ends at the loop condition
    // instead, which also lets `<>` through.
    if (c.peek_punct('>')) break;
    if (!c.peek_op(",")) return c.error_expected("`,` or `>`");
    out.params.separators.push_back(c.advance());
  }
  out.gt = c.advance();
  return out;
}

// The `:` is required in both forms, though the lifetime bounds after it may be empty, as in
// `'a:`.
Result<PredicateSyntax> parse_predicate(ParseCursor& c) {
  if (c.peek_lifetime()) {
    LifetimePredicate out;
    KORVO_TRY(lt, parse_lifetime(c));
    out.lifetime = std::move(lt);
    if (!c.peek_op(":")) return c.error_expected("`:`");
    out.colon = c.advance();
    KORVO_TRY(bounds, parse_lifetime_bounds(c));
    out.bounds = std::move(bounds);
    return PredicateSyntax{std::move(out)};
  }
  TypePredicate out;
  // The binder is read before the type so that it is stored on the predicate: `for<'a> F: Fn(&'a
  // u8)` has `F` alone as its bounded type.
  if (c.peek_keyword("for")) {
    KORVO_TRY(lifetimes, parse_bound_lifetimes(c));
    out.lifetimes = std::move(lifetimes);
  }
  KORVO_TRY(ty, parse_type(c, true));
  out.bounded_ty = std::move(ty);
  if (!c.peek_op(":")) return c.error_expected("`:`");
  out.colon = c.advance();
  KORVO_TRY(bounds, parse_bounds(c, true));
  out.bounds = std::move(bounds);
  return PredicateSyntax{std::move(out)};
}

Result<Optional<WhereSyntax>> parse_where_clause(ParseCursor& c) {
  if (!c.peek_keyword("where")) return Optional<WhereSyntax>{};
  WhereSyntax out;
  out.where_token = c.advance();
  while (can_begin_predicate(c)) {
    KORVO_TRY(pred, parse_predicate(c));
    out.predicates.elements.push_back(std::move(pred));
    if (!c.peek_op(",")) break;
    out.predicates.separators.push_back(c.advance());
  }
  return Optional<WhereSyntax>(std::move(out));
}

Result<GenericsSyntax> parse_generics(const TokenStream& tokens) {
  ParseCursor c(tokens);
  return parse_all(c, [](ParseCursor& c) -> Result<GenericsSyntax> {
    KORVO_TRY(g, parse_generics(c));
    KORVO_TRY(w, parse_where_clause(c));
    g.where_clause = std::move(w);
    // `g` is a reference into the Result that KORVO_TRY declared, so the explicit move is needed
    // to avoid a copy.
    return std::move(g);
  });
}

Result<WhereSyntax> parse_where_clause(const TokenStream& tokens) {
  ParseCursor c(tokens);
  return parse_all(c, [](ParseCursor& c) -> Result<WhereSyntax> {
    // Makes the dereference below valid: the cursor version returns nullopt only when `where` is
    // absent.
    if (!c.peek_keyword("where")) return c.error_expected("`where`");
    KORVO_TRY(w, parse_where_clause(c));
    return std::move(*w);
  });
}

Result<PredicateSyntax> parse_predicate(const TokenStream& tokens) {
  ParseCursor c(tokens);
  // The lambda picks the cursor overload; the bare name is overloaded, so F could not be deduced
  // from it.
  return parse_all(c, [](ParseCursor& c) { return parse_predicate(c); });
}

}  // namespace korvo
