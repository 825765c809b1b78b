/*
 * Reads the arguments of an attribute, either as a walk over comma-separated items or as plain
 * tokens. Both `parse_nested_items` overloads find a parenthesized list and pass a cursor inside
 * it to `walk_items`, which parses a key and lets the handler read the rest from that same cursor.
 * A handler can start a nested walk on its item, so control may recurse through the second
 * overload. `parse_attribute_args` shares only the check of the list's form and applies no item
 * grammar.
 */
#include "platform/meta.h"

#include <utility>

namespace korvo {

namespace {

std::string quoted(std::string_view text) {
  return "`" + std::string(text) + "`";
}

std::string delimiter_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return "`(`";
    case Delimiter::Brace:
      return "`{`";
    case Delimiter::Bracket:
      return "`[`";
    case Delimiter::None:
      break;
  }
  return "group";
}

// "a", "a or b", "a, b or c".
std::string join_alternatives(const Vec<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    // With three items, i = 1 adds ", " and i = 2, the last, adds " or ".
    if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
    out += items[i];
  }
  return out;
}

// The items of one list, from `c` (standing inside it) to its end.
Optional<SpannedError> walk_items(ParseCursor& c, MetaHandler handler) {
  for (;;) {
    // An empty list fails here, and so does a second comma in a row, as in `a,,b`.
    if (!c.peek_ident() && !c.peek_op("::")) return c.error_expected("attribute key");
    Result<PathSyntax> path = parse_path(c, PathStyle::Mod);
    if (!path) return std::move(path).error();
    if (c.peek_punct('<'))
      return SpannedError(c.peek_span(), "an attribute key cannot have generic arguments");
    MetaItemCursor item(std::move(*path), c);
    // The handler's error wins over a missing comma. If a handler accepts `a = 1` but reads
    // nothing, the cursor still stands on `=` and the comma check below fails.
    if (Optional<SpannedError> err = handler(item)) return err;
    if (c.at_end()) return nullopt;
    if (!c.eat_punct(',')) return c.error_expected("`,`");
    // Ends the walk after a trailing comma; without it, `a,` would loop and fail for want of
    // another key.
    if (c.at_end()) return nullopt;
  }
}

std::string not_a_list(const AttributeSyntax& attr) {
  return "expected a parenthesized list: `#[" + tokens_of(attr.path).to_compact_string() +
         "(...)]`";
}

// The attribute's parenthesized list, or the error saying it has none: at
// the `=` of a name-value form, the opening delimiter of another list, or
// the path of a bare one.
Result<const AttributeSyntax::List*> require_list(const AttributeSyntax& attr) {
  if (const AttributeSyntax::List* list = attr.list()) {
    if (list->delimiter() == Delimiter::Parenthesis) return list;
    return SpannedError(list->group.tree.span_open(), not_a_list(attr));
  }
  if (const AttributeSyntax::NameValue* nv = attr.name_value())
    return SpannedError(nv->eq.span(), not_a_list(attr));
  const auto& segments = attr.path.segments.elements;
  // front() and back() need at least one segment, so an empty path is reported at the opening
  // bracket.
  if (segments.empty()) return SpannedError(attr.bracket.open, not_a_list(attr));
  return SpannedError(segments.front().ident.span(), segments.back().ident.span(),
                      not_a_list(attr));
}

}  // namespace

bool ExpectedSet::peek_punct(char ch) {
  // Recorded whether or not it matches, so the message lists the alternatives in the order they
  // were asked.
  asked_.push_back(quoted(std::string(1, ch)));
  return c_->peek_punct(ch);
}

bool ExpectedSet::peek_group(Delimiter d) {
  asked_.push_back(delimiter_text(d));
  return c_->peek_group(d);
}

bool ExpectedSet::peek_keyword(std::string_view kw) {
  asked_.push_back(quoted(kw));
  return c_->peek_keyword(kw);
}

SpannedError ExpectedSet::error() const {
  // The position is read now, so the cursor must not have moved since the peeks.
  return c_->error_expected(join_alternatives(asked_));
}

Result<ParseCursor*> MetaItemCursor::take_value() {
  Result<SyntaxToken> eq = input_->expect_punct('=');
  if (!eq) return std::move(eq).error();
  return input_;
}

SpannedError MetaItemCursor::error_at_path(std::string message) const {
  const auto& segments = path_.segments.elements;
  Span end = input_->prev_span();
  // With no segments the span shrinks to the last consumed token.
  Span start = segments.empty() ? end : segments.front().ident.span();
  return SpannedError(start, end, std::move(message));
}

Optional<SpannedError> parse_nested_items(const AttributeSyntax& attr, MetaHandler handler) {
  Result<const AttributeSyntax::List*> list = require_list(attr);
  if (!list) return std::move(list).error();
  // Entering the group from outside gives the inner cursor its closing
  // delimiter, which end-of-list errors point at and name.
  TokenStream holder;
  holder.push((*list)->group.tree);
  ParseCursor outer(holder);
  // Dereferenced unchecked: `holder` has just one tree, which `require_list` has confirmed is
  // parenthesized.
  ParseCursor::Entered entered = *outer.enter_group(Delimiter::Parenthesis);
  return walk_items(entered.inner, handler);
}

Optional<SpannedError> parse_nested_items(MetaItemCursor& meta, MetaHandler handler) {
  // Handlers that walk nested lists recurse through here; the inner cursor
  // inherits the raised depth.
  ParseCursor::NestingGuard guard(meta.input());
  if (!guard.ok()) return guard.error();
  // Entered through the item's own cursor, so the outer walk resumes after the closing
  // parenthesis.
  Optional<ParseCursor::Entered> entered = meta.input().enter_group(Delimiter::Parenthesis);
  if (!entered) return meta.input().error_expected("`(`");
  return walk_items(entered->inner, handler);
}

Result<TokenStream> parse_attribute_args(const AttributeSyntax& attr) {
  Result<const AttributeSyntax::List*> list = require_list(attr);
  if (!list) return std::move(list).error();
  TokenStream out;
  // Invisible groups nest without bound, so they are flattened with a stack.
  Vec<std::pair<const TokenStream*, size_t>> stack{{&(*list)->tokens(), 0}};
  while (!stack.empty()) {
    auto& [stream, pos] = stack.back();
    if (pos == stream->size()) {
      stack.pop_back();
      continue;
    }
    // `pos` advances before the push below, which may reallocate the stack and leave `stream` and
    // `pos` dangling. The advanced position also makes the outer stream resume after the group:
    // `a`, an invisible group of `b c`, then `d` comes out as `a b c d`.
    const TokenTree& t = (*stream)[pos++];
    if (t.is_group(Delimiter::None))
      stack.emplace_back(&t.stream(), 0);
    else
      out.push(t);
  }
  // An empty `()` gives an empty stream, not an error as in the walk.
  return out;
}

template <>
Result<ExpressionSyntax> parse_next<ExpressionSyntax>(ParseCursor& c) {
  return parse_expression(c);
}

template <>
Result<LifetimeSyntax> parse_next<LifetimeSyntax>(ParseCursor& c) {
  return parse_lifetime(c);
}

// Makes the separator a node too, so a caller can read `A + B` by alternating calls.
template <>
Result<PlusToken> parse_next<PlusToken>(ParseCursor& c) {
  Result<SyntaxToken> plus = c.expect_punct('+');
  if (!plus) return std::move(plus).error();
  return PlusToken{std::move(*plus)};
}

template <>
Result<TypeSyntax> parse_next<TypeSyntax>(ParseCursor& c) {
  return parse_type(c);
}

// Attribute keys differ: `walk_items` parses them with PathStyle::Mod.
template <>
Result<PathSyntax> parse_next<PathSyntax>(ParseCursor& c) {
  return parse_path(c, PathStyle::Type);
}

template <>
Result<ExpressionPathSyntax> parse_next<ExpressionPathSyntax>(ParseCursor& c) {
  return parse_expression_path(c);
}

template <>
Result<PredicateSyntax> parse_next<PredicateSyntax>(ParseCursor& c) {
  return parse_predicate(c);
}

}  // namespace korvo
