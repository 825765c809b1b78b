// The item layer of the parser: a derive input with its attributes,
// visibility, generics and data.

#include <utility>

#include "platform/optional.h"
#include "platform/syntax.h"

namespace korvo {

namespace {

bool is_restriction_keyword(const TokenTree* t) {
  // Accepts null, which peek gives when no token is left.
  return t && (t->is_ident("crate") || t->is_ident("self") || t->is_ident("super"));
}

// Comma-separated elements up to the end of `c`, a trailing comma allowed.
template <class T, class ParseOne>
Optional<SpannedError> parse_comma_list(ParseCursor& c, SeparatedList<T>& list,
                                        ParseOne parse_one) {
  while (!c.at_end()) {
    Result<T> element = parse_one(c);
    if (!element) return std::move(element).error();
    list.elements.push_back(std::move(*element));
    if (c.at_end()) break;
    Optional<SyntaxToken> comma = c.eat_punct(',');
    if (!comma) return c.error_expected("`,`");
    list.separators.push_back(std::move(*comma));
  }
  return nullopt;
}

Result<Optional<WhereSyntax>> parse_optional_where(ParseCursor& c) {
  if (!c.peek_keyword("where")) return Optional<WhereSyntax>();
  return parse_where_clause(c);
}

}  // namespace

// Accepts `#[..]` and `#![..]` alike and records the `!`; refusing inner attributes is left to
// parse_outer_attributes. The content is a path, then either `= expr`, one delimited group, or
// nothing, in which case `form` keeps its default.
Result<AttributeSyntax> parse_attribute(ParseCursor& c) {
  AttributeSyntax attr;
  Result<SyntaxToken> pound = c.expect_punct('#');
  if (!pound) return std::move(pound).error();
  attr.pound = std::move(*pound);
  attr.bang = c.eat_punct('!');
  Result<ParseCursor::Entered> bracket = c.expect_group(Delimiter::Bracket);
  if (!bracket) return std::move(bracket).error();
  attr.bracket = std::move(bracket->group);
  // Only the group token was moved out above. The inner cursor still lives in `bracket`, which
  // must stay in scope while `in` is used.
  ParseCursor& in = bracket->inner;

  Result<PathSyntax> path = parse_path(in, PathStyle::Mod);
  if (!path) return std::move(path).error();
  attr.path = std::move(*path);

  if (in.peek_punct('=')) {
    AttributeSyntax::NameValue nv;
    nv.eq = in.advance();
    Result<ExpressionSyntax> value = parse_expression(in);
    if (!value) return std::move(value).error();
    nv.value = std::move(*value);
    attr.form = std::move(nv);
  } else if (in.peek_group(Delimiter::Parenthesis) || in.peek_group(Delimiter::Bracket) ||
             in.peek_group(Delimiter::Brace)) {
    // The arguments stay one unparsed group token, so their content is not checked here.
    attr.form = AttributeSyntax::List{in.advance()};
  }
  // Rejects anything behind a complete form, such as the `c` in `#[a(b) c]`.
  if (!in.at_end()) return in.error_unexpected();
  attr.bracket.inner = in.take_trailing_marks();
  return attr;
}

Result<Vec<AttributeSyntax>> parse_outer_attributes(ParseCursor& c) {
  Vec<AttributeSyntax> attrs;
  while (c.peek_punct('#')) {
    Result<AttributeSyntax> attr = parse_attribute(c);
    if (!attr) return std::move(attr).error();
    if (attr->bang)
      return SpannedError(attr->bang->span(), "an inner attribute is not allowed here");
    attrs.push_back(std::move(*attr));
  }
  return attrs;
}

Result<VisibilitySyntax> parse_visibility(ParseCursor& c) {
  VisibilitySyntax vis;
  Optional<SyntaxToken> pub = c.eat_keyword("pub");
  if (!pub) return vis;
  vis.kind = VisibilityKind::Public;
  vis.tokens.push_back(std::move(*pub));

  // `pub(crate)`, `pub(self)`, `pub(super)` and `pub(in path)`. Any other
  // parenthesis is what follows the visibility, e.g. the tuple type of
  // `struct S(pub (u8, u8));`.
  if (!c.peek_group(Delimiter::Parenthesis)) return vis;
  ParseCursor::Checkpoint before = c.checkpoint();
  ParseCursor::Entered entered = *c.enter_group(Delimiter::Parenthesis);
  ParseCursor& in = entered.inner;
  if (is_restriction_keyword(in.peek()) && in.peek(1) == nullptr) {
    const TokenTree& kw = *in.peek();
    vis.kind = kw.is_ident("crate")  ? VisibilityKind::Crate
               : kw.is_ident("self") ? VisibilityKind::Self
                                     : VisibilityKind::Super;
  } else if (in.eat_keyword("in")) {
    Result<PathSyntax> path = parse_path(in, PathStyle::Mod);
    if (!path) return std::move(path).error();
    if (!in.at_end()) return in.error_unexpected();
    vis.kind = VisibilityKind::Restricted;
  } else {
    c.rewind(before);
    return vis;
  }
  // The group is kept whole, as one token.
  c.rewind(before);
  vis.tokens.push_back(c.advance());
  return vis;
}

Result<FieldSyntax> parse_field(ParseCursor& c, bool named) {
  FieldSyntax field;
  Result<Vec<AttributeSyntax>> attrs = parse_outer_attributes(c);
  if (!attrs) return std::move(attrs).error();
  field.attrs = std::move(*attrs);
  Result<VisibilitySyntax> vis = parse_visibility(c);
  if (!vis) return std::move(vis).error();
  field.vis = std::move(*vis);
  if (named) {
    Result<SyntaxToken> ident = c.expect_ident("field name");
    if (!ident) return std::move(ident).error();
    field.ident = std::move(*ident);
    Result<SyntaxToken> colon = c.expect_punct(':');
    if (!colon) return std::move(colon).error();
    field.colon = std::move(*colon);
  }
  Result<TypeSyntax> ty = parse_type(c);
  if (!ty) return std::move(ty).error();
  field.ty = std::move(*ty);
  if (c.peek_punct('=') && !c.peek_op("=>") && !c.peek_op("=="))
    return SpannedError(c.peek_span(), "default values of fields are not supported");
  return field;
}

// With neither a brace nor a parenthesis next, the default list is returned and nothing is
// consumed. That is how a variant without fields gets through; callers that need a group must test
// for it first.
Result<FieldListSyntax> parse_field_list(ParseCursor& c) {
  FieldListSyntax list;
  Delimiter d;
  if (c.peek_group(Delimiter::Brace)) {
    list.kind = FieldListSyntax::Kind::Named;
    d = Delimiter::Brace;
  } else if (c.peek_group(Delimiter::Parenthesis)) {
    list.kind = FieldListSyntax::Kind::Unnamed;
    d = Delimiter::Parenthesis;
  } else {
    return list;
  }
  ParseCursor::Entered entered = *c.enter_group(d);
  list.group = std::move(entered.group);
  // Depends on `kind` having been set above, and fixes for every element whether a name is
  // expected.
  const bool named = list.is_named();
  if (auto err = parse_comma_list(entered.inner, list.fields,
                                  [named](ParseCursor& in) { return parse_field(in, named); }))
    return std::move(*err);
  // Taken after the last element is parsed; marks still left at the end of the content are stored
  // on the group token.
  list.group.inner = entered.inner.take_trailing_marks();
  return list;
}

Result<VariantSyntax> parse_variant(ParseCursor& c) {
  VariantSyntax variant;
  Result<Vec<AttributeSyntax>> attrs = parse_outer_attributes(c);
  if (!attrs) return std::move(attrs).error();
  variant.attrs = std::move(*attrs);
  if (c.peek_keyword("pub"))
    return SpannedError(c.peek_span(), "a variant cannot have a visibility");
  Result<SyntaxToken> ident = c.expect_ident("variant name");
  if (!ident) return std::move(ident).error();
  variant.ident = std::move(*ident);
  Result<FieldListSyntax> fields = parse_field_list(c);
  if (!fields) return std::move(fields).error();
  variant.fields = std::move(*fields);
  if (c.peek_punct('=') && !c.peek_op("=>") && !c.peek_op("==")) {
    Discriminant disc;
    disc.eq = c.advance();
    Result<ExpressionSyntax> expr = parse_expression(c);
    if (!expr) return std::move(expr).error();
    disc.expr = std::move(*expr);
    variant.discriminant = std::move(disc);
  }
  return variant;
}

namespace {

// After the generics: `where`, then `{ fields }` or `;`; or `( fields )`,
// then `where` and `;`.
Result<ItemSyntax::Struct> parse_struct_data(ParseCursor& c, GenericsSyntax& generics) {
  ItemSyntax::Struct data;
  const bool where_first = c.peek_keyword("where");
  if (where_first) {
    Result<Optional<WhereSyntax>> where = parse_where_clause(c);
    if (!where) return std::move(where).error();
    generics.where_clause = std::move(*where);
  }
  if (c.peek_group(Delimiter::Brace) || (!where_first && c.peek_group(Delimiter::Parenthesis))) {
    Result<FieldListSyntax> fields = parse_field_list(c);
    if (!fields) return std::move(fields).error();
    data.fields = std::move(*fields);
    if (data.fields.is_named()) return data;
    Result<Optional<WhereSyntax>> where = parse_optional_where(c);
    if (!where) return std::move(where).error();
    generics.where_clause = std::move(*where);
  } else if (!c.peek_punct(';')) {
    return c.error_expected(where_first ? "`{` or `;`" : "`where`, `{`, `(` or `;`");
  }
  Result<SyntaxToken> semi = c.expect_punct(';');
  if (!semi) return std::move(semi).error();
  data.semi = std::move(*semi);
  return data;
}

Result<ItemSyntax::Enum> parse_enum_data(ParseCursor& c, GenericsSyntax& generics) {
  ItemSyntax::Enum data;
  Result<Optional<WhereSyntax>> where = parse_optional_where(c);
  if (!where) return std::move(where).error();
  generics.where_clause = std::move(*where);
  Result<ParseCursor::Entered> body = c.expect_group(Delimiter::Brace);
  if (!body) return std::move(body).error();
  data.brace = std::move(body->group);
  if (auto err = parse_comma_list(body->inner, data.variants, parse_variant))
    return std::move(*err);
  data.brace.inner = body->inner.take_trailing_marks();
  return data;
}

Result<ItemSyntax::Union> parse_union_data(ParseCursor& c, GenericsSyntax& generics) {
  ItemSyntax::Union data;
  Result<Optional<WhereSyntax>> where = parse_optional_where(c);
  if (!where) return std::move(where).error();
  generics.where_clause = std::move(*where);
  if (!c.peek_group(Delimiter::Brace)) return c.error_expected("`{`");
  Result<FieldListSyntax> fields = parse_field_list(c);
  if (!fields) return std::move(fields).error();
  data.fields = std::move(*fields);
  return data;
}

}  // namespace

Result<ItemSyntax> parse_item(ParseCursor& c) {
  ItemSyntax item;
  Result<Vec<AttributeSyntax>> attrs = parse_outer_attributes(c);
  if (!attrs) return std::move(attrs).error();
  item.attrs = std::move(*attrs);
  Result<VisibilitySyntax> vis = parse_visibility(c);
  if (!vis) return std::move(vis).error();
  item.vis = std::move(*vis);

  // `union` is a keyword only where an item name follows it.
  const bool is_union = c.peek_keyword("union") && c.peek(1) && c.peek(1)->is_ident();
  if (!c.peek_keyword("struct") && !c.peek_keyword("enum") && !is_union)
    return c.error_expected("`struct`, `enum` or `union`");
  item.keyword = c.advance();
  Result<SyntaxToken> ident = c.expect_ident("identifier");
  if (!ident) return std::move(ident).error();
  item.ident = std::move(*ident);
  Result<GenericsSyntax> generics = parse_generics(c);
  if (!generics) return std::move(generics).error();
  item.generics = std::move(*generics);

  if (item.keyword.is_keyword("struct")) {
    Result<ItemSyntax::Struct> data = parse_struct_data(c, item.generics);
    if (!data) return std::move(data).error();
    item.data = std::move(*data);
  } else if (item.keyword.is_keyword("enum")) {
    Result<ItemSyntax::Enum> data = parse_enum_data(c, item.generics);
    if (!data) return std::move(data).error();
    item.data = std::move(*data);
  } else {
    Result<ItemSyntax::Union> data = parse_union_data(c, item.generics);
    if (!data) return std::move(data).error();
    item.data = std::move(*data);
  }
  return item;
}

namespace {

// Empty invisible groups after the item's last token ride on it, so that
// the item prints back whole.
void keep_trailing_marks(ItemSyntax& item, Vec<NoneMark> marks) {
  if (marks.empty()) return;
  Vec<NoneMark>* into = nullptr;
  if (ItemSyntax::Struct* s = get_if<ItemSyntax::Struct>(&item.data))
    into = s->semi ? &s->semi->marks : &s->fields.group.marks;
  else if (ItemSyntax::Enum* e = get_if<ItemSyntax::Enum>(&item.data))
    into = &e->brace.marks;
  else
    into = &get<ItemSyntax::Union>(item.data).fields.group.marks;
  for (NoneMark& m : marks) {
    m.after = true;
    into->push_back(std::move(m));
  }
}

}  // namespace

// Unlike the cursor version, this requires the item to be all there is in the stream. The end is
// checked before the leftover marks are taken and attached to the item.
Result<ItemSyntax> parse_item(const TokenStream& tokens) {
  ParseCursor c(tokens);
  Result<ItemSyntax> item = parse_item(c);
  if (!item) return item;
  if (!c.at_end()) return SpannedError(c.peek_span(), "unexpected token after the item");
  keep_trailing_marks(*item, c.take_trailing_marks());
  return item;
}

}  // namespace korvo
