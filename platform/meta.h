// The meta walk: an attribute's argument list read as comma-separated items,
// each a key path followed by whatever its handler reads (`= value`, a
// nested list, nothing).
//
// The list form counts only with parentheses: `#[korvo]`, `#[korvo = ".."]`,
// `#[korvo[..]]` and `#[korvo{..}]` are syntax errors of the walk.
//
// The walk looks through invisible groups as the parse cursor does, so a key
// that came from a `$m:meta` fragment reads like one written out.
//
// Errors from these functions are returned, never thrown; an exception a
// handler throws passes through unchanged.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/function_ref.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "platform/vec.h"

namespace korvo {

// One look-ahead asking for several things in turn; when none matched,
// error() names them all ("expected `=` or `(`, found `x`") at the token
// looked at, or at the end of the list.
class ExpectedSet {
 public:
  explicit ExpectedSet(const ParseCursor& c) : c_(&c) {}

  bool peek_punct(char ch);
  bool peek_group(Delimiter d);
  bool peek_keyword(std::string_view kw);
  SpannedError error() const;

 private:
  const ParseCursor* c_;
  Vec<std::string> asked_;
};

// The item under the walk: its key path as written and the cursor standing
// right after it, bounded by the enclosing list. The cursor is the walk's
// own, so whatever a handler consumes counts for the item.
struct MetaItemCursor {
 public:
  MetaItemCursor(PathSyntax path, ParseCursor& input) : path_(std::move(path)), input_(&input) {}

  // The key: mod-style, any identifier (keywords included), no arguments.
  const PathSyntax& path() const { return path_; }
  ParseCursor& input() const { return *input_; }

  // Whether the next token is this punctuation character; consumes nothing.
  bool peek_token(char ch) const { return input_->peek_punct(ch); }
  ExpectedSet expected_set() const { return ExpectedSet(*input_); }

  // Consumes the `=` after the key; the cursor then stands on the value.
  // Without `=`: "expected `=`, found ..." at the next token.
  Result<ParseCursor*> take_value();

  // From the key's first identifier (a leading `::` left out) to the last
  // token consumed so far in this item: the key alone before its value was
  // read, the key through its value after.
  SpannedError error_at_path(std::string message) const;

  // The key's tokens as written.
  TokenStream path_tokens() const { return tokens_of(path_); }

 private:
  PathSyntax path_;
  ParseCursor* input_;
};

// Called once per item, in order. Returning an error ends the walk with it.
using MetaHandler = FunctionRef<Optional<SpannedError>(MetaItemCursor&)>;

// Walks the items of `#[path(...)]`. At least one item is required; items are
// separated by commas, a comma after the last is allowed, and after each item
// (once its handler returned) only a comma or the end of the list may follow.
// The first error, of the walk or of a handler, is returned.
Optional<SpannedError> parse_nested_items(const AttributeSyntax& attr, MetaHandler handler);
// The same over the parenthesised list that follows the key of `meta`
// (`rename(serialize = "a")`), consuming it; the list must come next.
Optional<SpannedError> parse_nested_items(MetaItemCursor& meta, MetaHandler handler);

// The argument tokens of `#[path(...)]` as a sequence of trees, invisible
// groups at the top level looked through (so `#[repr($m)]` reads as written
// out). Fails on any other form.
Result<TokenStream> parse_attribute_args(const AttributeSyntax& attr);

// The `+` of a `+`-separated list.
struct PlusToken {
  SyntaxToken token;
};

// The next node of the given kind from `c`, leaving the rest. Defined for
// ExpressionSyntax, LifetimeSyntax, PlusToken, TypeSyntax, PathSyntax (type
// style), ExpressionPathSyntax and PredicateSyntax.
template <class T>
Result<T> parse_next(ParseCursor& c);

template <>
Result<ExpressionSyntax> parse_next<ExpressionSyntax>(ParseCursor& c);
template <>
Result<LifetimeSyntax> parse_next<LifetimeSyntax>(ParseCursor& c);
template <>
Result<PlusToken> parse_next<PlusToken>(ParseCursor& c);
template <>
Result<TypeSyntax> parse_next<TypeSyntax>(ParseCursor& c);
template <>
Result<PathSyntax> parse_next<PathSyntax>(ParseCursor& c);
template <>
Result<ExpressionPathSyntax> parse_next<ExpressionPathSyntax>(ParseCursor& c);
template <>
Result<PredicateSyntax> parse_next<PredicateSyntax>(ParseCursor& c);

}  // namespace korvo
