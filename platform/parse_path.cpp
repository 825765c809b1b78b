// Lifetimes, paths, generic arguments and bounds.
#include <algorithm>
#include <array>

#include "platform/parse_internal.h"

namespace korvo {

namespace parse_detail {

namespace {

// Sorted, for binary search.
constexpr std::array<std::string_view, 43> kReserved = {
    "abstract", "as",      "become", "box",     "break",  "const", "continue", "do",       "else",
    "enum",     "extern",  "false",  "final",   "fn",     "for",   "if",       "impl",     "in",
    "let",      "loop",    "macro",  "match",   "mod",    "move",  "mut",      "override", "priv",
    "pub",      "ref",     "return", "static",  "struct", "trait", "true",     "type",     "typeof",
    "unsafe",   "unsized", "use",    "virtual", "where",  "while", "yield",
};
// The binary search in is_reserved_word() depends on this order, so a word added out of place
// stops the build instead of being missed.
static_assert(std::is_sorted(kReserved.begin(), kReserved.end()));

}  // namespace

// A raw identifier such as `r#type` is not reserved. `dyn` and `async` are not in the table
// either, so they count as ordinary identifiers here and callers that care test for them by name.
bool is_reserved_word(const TokenTree& t) {
  if (!t.is_ident() || t.raw()) return false;
  const std::string& text = t.text();
  // Cheap filter ahead of the search: the table's words have 2 to 8 letters and start with `a` to
  // `y`. A longer word, or one starting with `z`, would need these limits widened too.
  if (text.size() < 2 || text.size() > 8 || text[0] < 'a' || text[0] > 'y') return false;
  return std::binary_search(kReserved.begin(), kReserved.end(), std::string_view(text));
}

bool is_segment_ident(const TokenTree& t) {
  return t.is_ident() && !is_reserved_word(t) && !t.is_ident("_");
}

// Looks ahead and consumes nothing. A `true` here commits parse_bounds() to calling parse_bound(),
// whose error then fails the whole list; a `false` ends the list quietly.
bool can_begin_bound(const ParseCursor& c) {
  const TokenTree* t = c.peek();
  if (!t) return false;
  if (c.peek_lifetime() || t->is_group(Delimiter::Parenthesis)) return true;
  if (t->is_punct()) {
    std::string_view op = c.peek_op_text();
    return op == "?" || op == "~" || op == "!" || op == "::";
  }
  if (t->is_ident("for") || t->is_ident("const") || t->is_ident("async")) return true;
  if (t->is_ident("use")) {
    const TokenTree* n = c.peek(1);
    return n && n->is_punct('<');
  }
  return is_segment_ident(*t);
}

Result<BoundLifetimes> parse_bound_lifetimes(ParseCursor& c) {
  BoundLifetimes out;
  KORVO_TRY(for_token, c.expect_keyword("for"));
  out.for_token = std::move(for_token);
  KORVO_TRY(lt, c.expect_punct('<'));
  out.lt = std::move(lt);
  // The test at the loop head lets an empty `for<>` and the trailing comma of `for<'a,>` through;
  // in the second case there are as many separators as lifetimes. If the input ends early,
  // parse_lifetime() reports it.
  while (!c.peek_punct('>')) {
    KORVO_TRY(lifetime, parse_lifetime(c));
    out.lifetimes.elements.push_back(std::move(lifetime));
    if (c.peek_punct('>')) break;
    if (!c.peek_op(",")) return c.error_expected("`,` or `>`");
    out.lifetimes.separators.push_back(c.advance());
  }
  out.gt = c.advance();
  return out;
}

Result<Optional<ReturnType>> parse_return_type(ParseCursor& c) {
  auto arrow = c.eat_op("->");
  if (!arrow) return Optional<ReturnType>{};
  KORVO_TRY(ty, parse_type_boxed(c, false));
  ReturnType out;
  out.arrow = std::move(*arrow);
  out.ty = std::move(ty);
  return Optional<ReturnType>(std::move(out));
}

namespace {

bool is_const_start(const ParseCursor& c) {
  const TokenTree* t = c.peek();
  if (!t) return false;
  if (t->is_literal() || t->is_group(Delimiter::Brace)) return true;
  if (t->is_ident("true") || t->is_ident("false")) return true;
  if (c.peek_op("-")) {
    const TokenTree* n = c.peek(1);
    return n && n->is_literal();
  }
  return false;
}

// A const argument: a literal, `-literal`, a block, `true`/`false`.
ConstArgument parse_const_tokens(ParseCursor& c) {
  // The caller must have seen is_const_start() succeed, as neither advance is checked here. `-1`
  // gives two tokens, while `1`, `true` and `{ N }` give one each.
  ConstArgument out;
  if (c.peek_op("-")) out.tokens.push_back(c.advance());
  out.tokens.push_back(c.advance());
  return out;
}

Result<GenericArgument> parse_assoc(ParseCursor& c, SyntaxToken ident,
                                    Optional<AngleBracketedArgs> generics) {
  if (c.peek_op(":")) {
    Constraint out;
    out.ident = std::move(ident);
    out.generics = std::move(generics);
    out.colon = c.advance();
    KORVO_TRY(bounds, parse_bounds(c, true));
    out.bounds = std::move(bounds);
    return GenericArgument{std::move(out)};
  }
  SyntaxToken eq = c.advance();
  if (is_const_start(c)) {
    AssocConst out;
    out.ident = std::move(ident);
    out.generics = std::move(generics);
    out.eq = std::move(eq);
    out.value = parse_const_tokens(c);
    return GenericArgument{std::move(out)};
  }
  KORVO_TRY(ty, parse_type_boxed(c, true));
  AssocType out;
  out.ident = std::move(ident);
  out.generics = std::move(generics);
  out.eq = std::move(eq);
  out.ty = std::move(ty);
  return GenericArgument{std::move(out)};
}

bool at_assoc_operator(const ParseCursor& c) {
  return c.peek_op("=") || c.peek_op(":");
}

// A `$t:ty` or a `$e:expr` fragment: a type if it reads as one.
[[gnu::noinline]] Result<GenericArgument> parse_fragment_argument(ParseCursor& c) {
  auto cp = c.checkpoint();
  auto ty = on_heap([&] { return parse_type_boxed(c, true); });
  if (*ty && (c.at_end() || c.peek_op(",") || c.peek_punct('>')))
    return GenericArgument{std::move(**ty)};
  c.rewind(cp);
  ConstArgument out;
  out.tokens.push_back(c.advance_tree());
  return GenericArgument{std::move(out)};
}

// After `ident<..>`: an associated item, or a type path that goes on.
[[gnu::noinline]] Result<GenericArgument> finish_generic_path(ParseCursor& c, SyntaxToken& ident,
                                                              AngleBracketedArgs& generics) {
  if (at_assoc_operator(c)) return parse_assoc(c, std::move(ident), std::move(generics));
  PathSyntax path;
  PathSegment first;
  first.ident = std::move(ident);
  first.arguments = std::move(generics);
  path.segments.elements.push_back(std::move(first));
  if (auto err = continue_path(c, PathStyle::Type, path)) return std::move(*err);
  KORVO_TRY(ty, finish_path_type(c, PathTypeSyntax{nullopt, std::move(path)}, true));
  return GenericArgument{Box<TypeSyntax>(std::move(ty))};
}

// `Item<'a> = T`, or a type such as `Vec<T>` that goes on from here (read
// once: re-reading would cost time exponential in the nesting).
[[gnu::noinline]] Result<GenericArgument> parse_generic_path(ParseCursor& c) {
  auto ident = heap_new<SyntaxToken>(c.advance());
  KORVO_TRY_ON_HEAP(generics, parse_angle_args(c, nullopt));
  return finish_generic_path(c, *ident, generics);
}

[[gnu::noinline]] Result<GenericArgument> parse_type_argument(ParseCursor& c) {
  KORVO_TRY(ty, parse_type_boxed(c, true));
  return GenericArgument{std::move(ty)};
}

[[gnu::noinline]] Result<GenericArgument> parse_lifetime_argument(ParseCursor& c) {
  KORVO_TRY(lt, parse_lifetime(c));
  return GenericArgument{std::move(lt)};
}

[[gnu::noinline]] Result<GenericArgument> parse_const_argument(ParseCursor& c) {
  return GenericArgument{parse_const_tokens(c)};
}

Result<GenericArgument> parse_generic_argument(ParseCursor& c) {
  if (c.peek_lifetime()) return parse_lifetime_argument(c);
  if (c.peek_group(Delimiter::None)) return parse_fragment_argument(c);
  if (is_const_start(c)) return parse_const_argument(c);
  const TokenTree* t = c.peek();
  if (t && t->is_ident()) {
    std::string_view next = c.peek_op_text(1);
    if (next == "=" || next == ":") {
      SyntaxToken ident = c.advance();
      return parse_assoc(c, std::move(ident), nullopt);
    }
    const TokenTree* n = c.peek(1);
    if (n && n->is_punct('<') && is_segment_ident(*t)) return parse_generic_path(c);
  }
  return parse_type_argument(c);
}

}  // namespace

Result<AngleBracketedArgs> parse_angle_args(ParseCursor& c, Optional<OpToken> colon2) {
  ParseCursor::NestingGuard guard(c);
  if (!guard.ok()) return guard.error();
  auto out = heap_new<AngleBracketedArgs>();
  out->colon2 = std::move(colon2);
  if (!c.peek_punct('<')) return c.error_expected("`<`");
  out->lt = c.advance();
  while (!c.peek_punct('>')) {
    KORVO_TRY_ON_HEAP(arg, parse_generic_argument(c));
    out->args.elements.push_back(std::move(arg));
    if (c.peek_punct('>')) break;
    if (!c.peek_op(",")) return c.error_expected("`,` or `>`");
    out->args.separators.push_back(c.advance());
  }
  out->gt = c.advance();
  return moved_result(*out);
}

namespace {

[[gnu::noinline]] Result<ParenthesizedArgs> parse_parenthesized_args(ParseCursor& c) {
  ParenthesizedArgs out;
  KORVO_TRY(e, c.expect_group(Delimiter::Parenthesis));
  out.paren = std::move(e.group);
  ParseCursor& in = e.inner;
  while (!in.at_end()) {
    KORVO_TRY(ty, parse_type_boxed(in, true));
    out.inputs.elements.push_back(std::move(*ty));
    if (in.at_end()) break;
    if (!in.peek_op(",")) return in.error_expected("`,`");
    out.inputs.separators.push_back(in.advance());
  }
  out.paren.inner = in.take_trailing_marks();
  KORVO_TRY(output, parse_return_type(c));
  out.output = std::move(output);
  return out;
}

bool peek_turbofish(const ParseCursor& c) {
  if (!c.peek_op("::")) return false;
  // `::` is two punctuation tokens, which puts the `<` at offset 2.
  const TokenTree* t = c.peek(2);
  return t && t->is_punct('<');
}

Result<PathSegment> parse_segment(ParseCursor& c, PathStyle style) {
  const TokenTree* t = c.peek();
  bool ok = t && (style == PathStyle::Mod ? t->is_ident() : is_segment_ident(*t));
  if (!ok) return c.error_expected("identifier");
  auto seg = heap_new<PathSegment>();
  seg->ident = c.advance();
  if (style == PathStyle::Mod) return moved_result(*seg);
  if (peek_turbofish(c) || (style == PathStyle::Type && c.peek_punct('<'))) {
    KORVO_TRY_ON_HEAP(args, parse_angle_args(c, c.eat_op("::")));
    seg->arguments = std::move(args);
  } else if (style == PathStyle::Type && c.peek_group(Delimiter::Parenthesis)) {
    KORVO_TRY_ON_HEAP(args, parse_parenthesized_args(c));
    seg->arguments = std::move(args);
  }
  return moved_result(*seg);
}

}  // namespace

// More `:: segment`s after the path's last segment.
Optional<SpannedError> continue_path(ParseCursor& c, PathStyle style, PathSyntax& path) {
  while (c.peek_op("::")) {
    path.segments.separators.push_back(*c.eat_op("::"));
    KORVO_TRY_ON_HEAP(seg, parse_segment(c, style));
    path.segments.elements.push_back(std::move(seg));
  }
  return nullopt;
}

namespace {

// `as Trait>::rest` after the qualified type.
[[gnu::noinline]] Result<PathTypeSyntax> finish_qualified_path(ParseCursor& c, PathStyle style,
                                                               QSelf& q) {
  PathSyntax path;
  if (auto as = c.eat_keyword("as")) {
    q.as_token = std::move(*as);
    KORVO_TRY(trait, parse_path(c, PathStyle::Type));
    path = std::move(trait);
    q.position = path.segments.size();
  }
  KORVO_TRY(gt, c.expect_punct('>'));
  q.gt = std::move(gt);
  KORVO_TRY(colon, c.expect_op("::"));
  if (q.position > 0)
    path.segments.separators.push_back(std::move(colon));
  else
    path.leading_colon = std::move(colon);
  KORVO_TRY(seg, parse_segment(c, style));
  path.segments.elements.push_back(std::move(seg));
  if (auto err = continue_path(c, style, path)) return std::move(*err);
  PathTypeSyntax out;
  out.qself = std::move(q);
  out.path = std::move(path);
  return out;
}

}  // namespace

Result<PathTypeSyntax> parse_qualified_path(ParseCursor& c, PathStyle style) {
  auto q = heap_new<QSelf>();
  if (!c.peek_punct('<')) return c.error_expected("`<`");
  q->lt = c.advance();
  KORVO_TRY(ty, parse_type_boxed(c, true));
  q->ty = std::move(ty);
  return finish_qualified_path(c, style, *q);
}

}  // namespace parse_detail

using namespace parse_detail;

Result<LifetimeSyntax> parse_lifetime(ParseCursor& c) {
  if (!c.peek_lifetime()) return c.error_expected("lifetime");
  LifetimeSyntax out;
  out.apostrophe = c.advance();
  out.ident = c.advance();
  return out;
}

Result<PathSyntax> parse_path(ParseCursor& c, PathStyle style) {
  auto path = heap_new<PathSyntax>();
  path->leading_colon = c.eat_op("::");
  KORVO_TRY_ON_HEAP(seg, parse_segment(c, style));
  path->segments.elements.push_back(std::move(seg));
  if (auto err = continue_path(c, style, *path)) return std::move(*err);
  return moved_result(*path);
}

namespace {

[[gnu::noinline]] Result<PathTypeSyntax> path_type_of(PathSyntax& path) {
  PathTypeSyntax out;
  out.path = std::move(path);
  return out;
}

}  // namespace

Result<PathTypeSyntax> parse_path_type(ParseCursor& c) {
  if (c.peek_punct('<')) return parse_qualified_path(c, PathStyle::Type);
  KORVO_TRY_ON_HEAP(path, parse_path(c, PathStyle::Type));
  return path_type_of(path);
}

Result<ExpressionPathSyntax> parse_expression_path(ParseCursor& c) {
  ExpressionPathSyntax out;
  if (c.peek_punct('<')) {
    KORVO_TRY(q, parse_qualified_path(c, PathStyle::Expr));
    out.qself = std::move(q.qself);
    out.path = std::move(q.path);
    return out;
  }
  KORVO_TRY(path, parse_path(c, PathStyle::Expr));
  out.path = std::move(path);
  return out;
}

Result<AngleBracketedArgs> parse_angle_bracketed_args(ParseCursor& c) {
  return parse_angle_args(c, c.eat_op("::"));
}

namespace {

bool is_modifier_start(const ParseCursor& c) {
  std::string_view op = c.peek_op_text();
  return op == "?" || op == "~" || op == "!" || c.peek_keyword("const") || c.peek_keyword("async");
}

// `?`, `!`, `~const`, `const`, `async`.
Result<Vec<SyntaxToken>> parse_modifiers(ParseCursor& c) {
  Vec<SyntaxToken> out;
  while (is_modifier_start(c)) {
    bool tilde = c.peek_punct('~');
    out.push_back(c.advance());
    if (tilde) {
      KORVO_TRY(kw, c.expect_keyword("const"));
      out.push_back(std::move(kw));
    }
  }
  return out;
}

Result<TraitBound> parse_trait_bound_body(ParseCursor& c) {
  TraitBound out;
  KORVO_TRY(before, parse_modifiers(c));
  if (c.peek_keyword("for")) {
    KORVO_TRY(lifetimes, parse_bound_lifetimes(c));
    out.lifetimes = std::move(lifetimes);
    // Modifiers are read on one side of `for<..>` or the other, not both. `?for<'a> T` sets
    // modifiers_first so that print() restores that order, and `for<'a> ?T` takes the other
    // branch.
    if (!before.empty()) {
      out.modifiers = std::move(before);
      out.modifiers_first = true;
    } else {
      KORVO_TRY(after, parse_modifiers(c));
      out.modifiers = std::move(after);
    }
  } else {
    out.modifiers = std::move(before);
  }
  KORVO_TRY(path, parse_path(c, PathStyle::Type));
  out.path = std::move(path);
  return out;
}

// `use<'a, T>`.
Result<VerbatimBound> parse_use_bound(ParseCursor& c) {
  VerbatimBound out;
  out.tokens.push_back(c.advance());
  KORVO_TRY(lt, c.expect_punct('<'));
  out.tokens.push_back(std::move(lt));
  while (!c.peek_punct('>')) {
    if (c.peek_lifetime()) {
      out.tokens.push_back(c.advance());
      out.tokens.push_back(c.advance());
    } else if (c.peek_ident()) {
      out.tokens.push_back(c.advance());
    } else {
      return c.error_expected("lifetime or type parameter");
    }
    if (c.peek_punct('>')) break;
    if (!c.peek_op(",")) return c.error_expected("`,` or `>`");
    out.tokens.push_back(c.advance());
  }
  out.tokens.push_back(c.advance());
  return out;
}

}  // namespace

Result<TypeParamBound> parse_bound(ParseCursor& c) {
  ParseCursor::NestingGuard guard(c);
  if (!guard.ok()) return guard.error();
  if (c.peek_lifetime()) {
    KORVO_TRY(lt, parse_lifetime(c));
    return TypeParamBound{std::move(lt)};
  }
  if (c.peek_keyword("use")) {
    const TokenTree* n = c.peek(1);
    if (n && n->is_punct('<')) {
      KORVO_TRY(v, parse_use_bound(c));
      return TypeParamBound{std::move(v)};
    }
  }
  if (c.peek_group(Delimiter::Parenthesis)) {
    auto e = *c.enter_group(Delimiter::Parenthesis);
    KORVO_TRY(body, parse_trait_bound_body(e.inner));
    // The parentheses hold a single trait bound, so `(A + B)` fails here at the `+`.
    if (auto err = e.inner.expect_end()) return std::move(*err);
    body.paren = std::move(e.group);
    return TypeParamBound{std::move(body)};
  }
  if (!can_begin_bound(c)) return c.error_expected("bound");
  KORVO_TRY(body, parse_trait_bound_body(c));
  return TypeParamBound{std::move(body)};
}

// Finding no bound is a success with an empty list; parse_object_bounds() checks beforehand
// because it needs at least one. A trailing plus is kept, so `A +` gives one element and one
// separator.
Result<BoundList> parse_bounds(ParseCursor& c, bool allow_plus) {
  BoundList out;
  while (can_begin_bound(c)) {
    KORVO_TRY(b, parse_bound(c));
    out.elements.push_back(std::move(b));
    // With plus off, one bound is read at most, and `A + B` leaves `+ B` in the cursor.
    if (!allow_plus || !c.peek_op("+")) break;
    out.separators.push_back(c.advance());
  }
  return out;
}

Result<PathSyntax> parse_path(const TokenStream& tokens, PathStyle style) {
  ParseCursor c(tokens);
  // The lambda passes a ParseCursor&, which selects the cursor overload of parse_path(), so the
  // call does not come back to this one.
  return parse_all(c, [style](ParseCursor& c) { return parse_path(c, style); });
}

Result<PathTypeSyntax> parse_path_type(const TokenStream& tokens) {
  ParseCursor c(tokens);
  return parse_all(c, [](ParseCursor& c) { return parse_path_type(c); });
}

Result<ExpressionPathSyntax> parse_expression_path(const TokenStream& tokens) {
  ParseCursor c(tokens);
  return parse_all(c, [](ParseCursor& c) { return parse_expression_path(c); });
}

Result<LifetimeSyntax> parse_lifetime(const TokenStream& tokens) {
  ParseCursor c(tokens);
  return parse_all(c, [](ParseCursor& c) { return parse_lifetime(c); });
}

}  // namespace korvo
