/*
 * Turns the values of `#[korvo(...)]` keys into typed results: strings, types, paths, lifetimes,
 * where predicates and rename rules. for_each_korvo_key hands the keys to a handler, which calls
 * the reader that fits. String-valued readers all end in get_lit_str2, and keys with a serialize
 * and a deserialize side pass through get_ser_and_de first. A returned error travels up unchanged
 * and ends the walk over that attribute, while a bad value is recorded in the Ctxt and replaced by
 * an empty result, so reading goes on. A caller that gets an empty result must not report it
 * again.
 */
#include "src/internals/attr.h"

#include <string>
#include <utility>

#include "platform/contents.h"
#include "platform/meta.h"
#include "platform/unicode.h"

namespace korvo::internals::attr {

// Attr::set and VecAttr::at_most_one both take their wording from here, so a repeat reads the same
// whichever slot finds it.
std::string duplicate_message(Symbol name) {
  return "duplicate korvo attribute `" + name.to_string() + "`";
}

std::string key_text(const PathSyntax& path) {
  return tokens_of(path).to_compact_string();
}

void for_each_korvo_key(const Ctxt& cx, const Vec<AttributeSyntax>& attrs,
                        FunctionRef<Status(MetaItemCursor&)> handler) {
  for (const AttributeSyntax& attr : attrs) {
    if (!symbol::KORVO.matches(attr.path)) continue;
    // `#[korvo()]`. Other delimiters are no list to the walk, empty or not.
    if (const AttributeSyntax::List* list = attr.list();
        list && list->delimiter() == Delimiter::Parenthesis && list->tokens().empty())
      continue;
    // The loop continues after recording, so a malformed attribute does not hide the keys or
    // problems of the ones after it.
    if (Status error = parse_nested_items(attr, handler)) cx.parse_error(std::move(*error));
  }
}

// ---------------------------------------------------------------------------
// Strings

Result<Optional<StringLiteralSyntax>> get_lit_str(const Ctxt& cx, Symbol keyword,
                                                  MetaItemCursor& meta) {
  return get_lit_str2(cx, keyword, keyword, meta);
}

// The two keywords differ only inside a pair: a number given to `serialize` within `rename(...)`
// is reported as a bad rename attribute, with `serialize = "..."` as the expected form.
Result<Optional<StringLiteralSyntax>> get_lit_str2(const Ctxt& cx, Symbol keyword,
                                                   Symbol item_keyword, MetaItemCursor& meta) {
  Result<ParseCursor*> value = meta.take_value();
  if (!value) return std::move(value).error();
  // Parsing a full expression rather than a literal consumes a value of the wrong kind as well, so
  // the walk can reach the next key after the message.
  Result<ExpressionSyntax> parsed = parse_next<ExpressionSyntax>(**value);
  if (!parsed) return std::move(parsed).error();
  const ExpressionSyntax& expr = *parsed;

  // A macro's `$l:literal` arrives inside invisible groups.
  const ExpressionSyntax* inner = &expr;
  while (const ExprGroup* group = inner->as<ExprGroup>()) inner = group->inner.get();

  if (const ExprLit* lit = inner->as<ExprLit>()) {
    if (Optional<StringLiteralSyntax> literal = as_string_literal(lit->lit)) {
      std::string suffix = suffix_text(*literal);
      if (!suffix.empty())
        cx.error_spanned_by(*literal, "unexpected suffix `" + suffix + "` on string literal");
      // A suffix is reported, yet the literal still counts as given, which spares the caller a
      // follow-up problem about an absent value.
      return literal;
    }
  }
  cx.error_spanned_by(expr, "expected korvo " + keyword.to_string() +
                                " attribute to be a string: `" + item_keyword.to_string() +
                                " = \"...\"`");
  return Optional<StringLiteralSyntax>();
}

// ---------------------------------------------------------------------------
// Pairs of sides

template <class T>
Result<std::pair<VecAttr<T>, VecAttr<T>>> get_ser_and_de(const Ctxt& cx, Symbol keyword,
                                                         MetaItemCursor& meta,
                                                         SideReader<T> reader) {
  // Both sides carry the outer keyword, so `rename(serialize = "a", serialize = "b")` is reported
  // as a duplicate of `rename`, placed at the second `serialize`.
  VecAttr<T> ser = VecAttr<T>::none(cx, keyword);
  VecAttr<T> de = VecAttr<T>::none(cx, keyword);

  ExpectedSet lookahead = meta.expected_set();
  if (lookahead.peek_punct('=')) {
    // The single value is read once, because reading advances the cursor and may record messages.
    // The serialize side gets a copy and must come first, since the deserialize side then takes
    // the value by move.
    Result<Optional<T>> value = reader(cx, keyword, keyword, meta);
    if (!value) return std::move(value).error();
    if (*value) {
      ser.insert(meta.path(), **value);
      de.insert(meta.path(), std::move(**value));
    }
  } else if (lookahead.peek_group(Delimiter::Parenthesis)) {
    Status walked = parse_nested_items(meta, [&](MetaItemCursor& item) -> Status {
      VecAttr<T>* side = nullptr;
      Symbol item_keyword = symbol::SERIALIZE;
      if (symbol::SERIALIZE.matches(item.path())) {
        side = &ser;
      } else if (symbol::DESERIALIZE.matches(item.path())) {
        side = &de;
        item_keyword = symbol::DESERIALIZE;
      } else {
        std::string k = keyword.to_string();
        // An unknown side is returned rather than recorded. That ends the nested walk and then the
        // whole attribute, and the sides gathered so far are dropped.
        return item.error_at_path("malformed " + k + " attribute, expected `" + k +
                                  "(serialize = ..., deserialize = ...)`");
      }
      Result<Optional<T>> value = reader(cx, keyword, item_keyword, item);
      if (!value) return std::move(value).error();
      // The sides may come in either order, and one left out stays empty. Repeats are kept here
      // without a message; the caller decides whether they are allowed.
      if (*value) side->insert(item.path(), std::move(**value));
      return nullopt;
    });
    if (walked) return std::move(*walked);
  } else {
    return lookahead.error();
  }
  return std::pair<VecAttr<T>, VecAttr<T>>(std::move(ser), std::move(de));
}

// The template body is visible only in this file, so use from elsewhere with another value type
// fails to link until that type is instantiated here.
template Result<std::pair<VecAttr<StringLiteralSyntax>, VecAttr<StringLiteralSyntax>>>
get_ser_and_de(const Ctxt&, Symbol, MetaItemCursor&, SideReader<StringLiteralSyntax>);
template Result<std::pair<VecAttr<Predicates>, VecAttr<Predicates>>> get_ser_and_de(
    const Ctxt&, Symbol, MetaItemCursor&, SideReader<Predicates>);

Result<StringPair> get_renames(const Ctxt& cx, Symbol keyword, MetaItemCursor& meta) {
  auto sides = get_ser_and_de<StringLiteralSyntax>(cx, keyword, meta, get_lit_str2);
  if (!sides) return std::move(sides).error();
  // A side given twice within one key yields nothing, not its first value. The other side is
  // unaffected: with serialize given twice and deserialize once, only deserialize survives.
  auto ser = std::move(sides->first).at_most_one();
  auto de = std::move(sides->second).at_most_one();
  return StringPair(std::move(ser), std::move(de));
}

Result<std::pair<Optional<StringLiteralSyntax>, Vec<StringLiteralSyntax>>> get_multiple_renames(
    const Ctxt& cx, MetaItemCursor& meta) {
  auto sides = get_ser_and_de<StringLiteralSyntax>(cx, symbol::RENAME, meta, get_lit_str2);
  if (!sides) return std::move(sides).error();
  auto ser = std::move(sides->first).at_most_one();
  // Repeats are legal on this side: `rename(deserialize = "a", deserialize = "b")` yields both
  // strings in that order.
  auto de = std::move(sides->second).get();
  return std::pair(std::move(ser), std::move(de));
}

namespace {

Result<Optional<Predicates>> where_side(const Ctxt& cx, Symbol keyword, Symbol item_keyword,
                                        MetaItemCursor& meta) {
  Result<Predicates> list = parse_lit_into_where(cx, keyword, item_keyword, meta);
  if (!list) return std::move(list).error();
  // The result is engaged even when the list is empty, so a value that failed to parse still marks
  // its side as given. A plain string reader would leave the side absent.
  return Optional<Predicates>(std::move(*list));
}

}  // namespace

Result<std::pair<Optional<Predicates>, Optional<Predicates>>> get_where_predicates(
    const Ctxt& cx, MetaItemCursor& meta) {
  auto sides = get_ser_and_de<Predicates>(cx, symbol::BOUND, meta, where_side);
  if (!sides) return std::move(sides).error();
  auto ser = std::move(sides->first).at_most_one();
  auto de = std::move(sides->second).at_most_one();
  return std::pair(std::move(ser), std::move(de));
}

Status read_bound(const Ctxt& cx, MetaItemCursor& meta, Attr<Predicates>& ser,
                  Attr<Predicates>& de) {
  auto sides = get_where_predicates(cx, meta);
  if (!sides) return std::move(sides).error();
  // Repeats inside one `bound` were settled by at_most_one; the slots catch a second `bound` key.
  // An absent side leaves its slot untouched, so `bound(serialize = ...)` and a later
  // `bound(deserialize = ...)` combine without a duplicate.
  ser.set_opt(meta.path(), std::move(sides->first));
  de.set_opt(meta.path(), std::move(sides->second));
  return nullopt;
}

Result<Predicates> parse_lit_into_where(const Ctxt& cx, Symbol keyword, Symbol item_keyword,
                                        MetaItemCursor& meta) {
  auto lit = get_lit_str2(cx, keyword, item_keyword, meta);
  if (!lit) return std::move(lit).error();
  if (!*lit) return Predicates();
  Result<Predicates> parsed = parse_contents_with(**lit, parse_where_predicates);
  if (!parsed) {
    // The parser's own text is kept, but the message is placed at the whole literal.
    cx.error_spanned_by(**lit, parsed.error().text());
    return Predicates();
  }
  return std::move(*parsed);
}

// ---------------------------------------------------------------------------
// Types and paths

Result<Optional<TypeSyntax>> parse_lit_into_ty(const Ctxt& cx, Symbol keyword,
                                               MetaItemCursor& meta) {
  auto lit = get_lit_str(cx, keyword, meta);
  if (!lit) return std::move(lit).error();
  if (!*lit) return Optional<TypeSyntax>();
  Result<TypeSyntax> parsed = parse_contents<TypeSyntax>(**lit);
  if (!parsed) {
    // Unlike the where reader, this drops the parser's text and shows the keyword with the string
    // that failed.
    cx.error_spanned_by(**lit, "failed to parse type: " + keyword.to_string() + " = " +
                                   debug_str(string_value(**lit)));
    return Optional<TypeSyntax>();
  }
  return Optional<TypeSyntax>(std::move(*parsed));
}

namespace {

// P appears only in the return type, so it cannot be deduced and callers have to name it.
template <class P>
Result<Optional<P>> parse_lit_into_any_path(const Ctxt& cx, Symbol keyword, MetaItemCursor& meta) {
  auto lit = get_lit_str(cx, keyword, meta);
  if (!lit) return std::move(lit).error();
  if (!*lit) return Optional<P>();
  Result<P> parsed = parse_contents<P>(**lit);
  if (!parsed) {
    cx.error_spanned_by(**lit, "failed to parse path: " + debug_str(string_value(**lit)));
    return Optional<P>();
  }
  return Optional<P>(std::move(*parsed));
}

}  // namespace

Result<Optional<PathSyntax>> parse_lit_into_path(const Ctxt& cx, Symbol keyword,
                                                 MetaItemCursor& meta) {
  return parse_lit_into_any_path<PathSyntax>(cx, keyword, meta);
}

Result<Optional<ExpressionPathSyntax>> parse_lit_into_expr_path(const Ctxt& cx, Symbol keyword,
                                                                MetaItemCursor& meta) {
  return parse_lit_into_any_path<ExpressionPathSyntax>(cx, keyword, meta);
}

Status read_path_into(const Ctxt& cx, Symbol keyword, MetaItemCursor& meta,
                      Attr<ExpressionPathSyntax>& slot) {
  auto path = parse_lit_into_expr_path(cx, keyword, meta);
  if (!path) return std::move(path).error();
  // A value that failed leaves the slot empty, so a later use of the same key can still fill it
  // without a duplicate message.
  slot.set_opt(meta.path(), std::move(*path));
  return nullopt;
}

// ---------------------------------------------------------------------------
// Lifetimes

Result<std::set<LifetimeSyntax>> parse_lit_into_lifetimes(const Ctxt& cx, MetaItemCursor& meta) {
  using Set = std::set<LifetimeSyntax>;
  auto lit = get_lit_str(cx, symbol::BORROW, meta);
  if (!lit) return std::move(lit).error();
  if (!*lit) return Set();
  const StringLiteralSyntax& literal = **lit;

  Set set;
  auto parsed = parse_contents_with(literal, [&](ParseCursor& c) -> Result<Unit> {
    Optional<SpannedError> failed = parse_lifetime_sum(c, [&](LifetimeSyntax lifetime) {
      // The text is taken before the lifetime is moved into the set, because the duplicate message
      // still needs it. A repeat does not stop the parse: `'a + 'a` records one message and yields
      // a set holding just `'a`.
      std::string text = lifetime.to_string();
      if (!set.insert(std::move(lifetime)).second)
        cx.error_spanned_by(literal, "duplicate borrowed lifetime `" + text + "`");
    });
    if (failed) return std::move(*failed);
    return Unit{};
  });
  if (!parsed) {
    cx.error_spanned_by(literal,
                        "failed to parse borrowed lifetimes: " + debug_str(string_value(literal)));
    // Lifetimes collected before the failure are discarded, and returning here keeps the message
    // about an empty set from being added to the parse failure.
    return Set();
  }
  if (set.empty()) cx.error_spanned_by(literal, "at least one lifetime must be borrowed");
  return set;
}

// ---------------------------------------------------------------------------
// Rename rule words

Status read_rename_rules(const Ctxt& cx, Symbol keyword, MetaItemCursor& meta,
                         Attr<RenameRule>& ser, Attr<RenameRule>& de) {
  // In the `=` form both sides hold one literal: report a bad word once.
  const bool one_value = meta.peek_token('=');
  // The check for `=` has to precede this call, which moves the cursor past that token.
  Result<StringPair> sides = get_renames(cx, keyword, meta);
  if (!sides) return std::move(sides).error();
  if (const auto& lit = sides->first) {
    // The sides are judged separately, so in the pair form an unknown word leaves its own slot
    // unset while a good word on the other side still takes effect.
    RenameRuleResult rule = RenameRule::from_str(string_value(*lit));
    if (rule)
      ser.set(meta.path(), rule.value());
    else
      cx.error_spanned_by(*lit, rule.error());
  }
  if (const auto& lit = sides->second) {
    RenameRuleResult rule = RenameRule::from_str(string_value(*lit));
    if (rule)
      de.set(meta.path(), rule.value());
    else if (!one_value)
      cx.error_spanned_by(*lit, rule.error());
  }
  // Bad rule words do not end the walk; the success result lets the attribute's remaining keys be
  // read.
  return nullopt;
}

}  // namespace korvo::internals::attr
