// Types, following the Rust Reference's type grammar.
#include "platform/parse_internal.h"

namespace korvo {

namespace parse_detail {

// Looks ahead only and consumes nothing. The cases mirror the dispatch in parse_type_inner, so a
// new kind of type has to be added in both. True means that the first token fits, not that a type
// follows: `*` passes here, while parse_pointer still rejects `*u8` for want of `const` or `mut`.
bool can_begin_type(const ParseCursor& c) {
  const TokenTree* tree = c.peek_tree();
  if (!tree) return false;
  // The invisible group is tested on the raw tree before peek is used, in the same order as
  // parse_type_inner, which turns it into a TypeGroup.
  if (tree->is_group(Delimiter::None)) return true;
  const TokenTree* t = c.peek();
  if (t->is_group(Delimiter::Parenthesis) || t->is_group(Delimiter::Bracket)) return true;
  if (t->is_punct()) {
    std::string_view op = c.peek_op_text();
    // Joined operators count as well: `&&` starts a reference to a reference, and `<<` starts a
    // qualified path whose self type is itself qualified, as in `<<T as A>::B as C>::D`.
    return op == "&" || op == "&&" || op == "*" || op == "!" || op == "<" || op == "<<" ||
           op == "::";
  }
  if (!t->is_ident()) return false;
  if (t->is_ident("_") || t->is_ident("fn") || t->is_ident("unsafe") || t->is_ident("extern") ||
      t->is_ident("for") || t->is_ident("impl"))
    return true;
  return is_segment_ident(*t);
}

}  // namespace parse_detail

using namespace parse_detail;

namespace {

// Each form below gets a frame of its own, kept small: the deepest accepted
// type recurses through these once per level.

[[gnu::noinline]] Result<TypeSyntax> parse_tuple_rest(ParseCursor& in, TypeTuple& out) {
  // Entered right after the first element, with input left. The comma is stored before the end
  // test, so `(A,)` gives one element and one separator, and `(A, B)` gives two elements and one
  // separator.
  for (;;) {
    if (!in.peek_op(",")) return in.error_expected("`,`");
    out.elems.separators.push_back(in.advance());
    if (in.at_end()) break;
    KORVO_TRY(ty, parse_type_boxed(in, true));
    out.elems.elements.push_back(std::move(*ty));
    if (in.at_end()) break;
  }
  return as_type(std::move(out));
}

// What follows the first type decides the node: `()` is an empty tuple, `(u8)` a TypeParen, and
// `(u8,)` a tuple of one. The caller must have seen the parenthesis, because the result of
// enter_group is dereferenced unchecked.
[[gnu::noinline]] Result<TypeSyntax> parse_paren_type(ParseCursor& c) {
  auto e = on_heap([&] { return *c.enter_group(Delimiter::Parenthesis); });
  ParseCursor& in = e->inner;
  if (in.at_end()) {
    TypeTuple out;
    out.paren = std::move(e->group);
    // An empty group has no token to carry leftover marks, so they are kept on the group itself,
    // and Printer::close replays them before it ends the parenthesis.
    out.paren.inner = in.take_trailing_marks();
    return as_type(std::move(out));
  }
  // Inside delimiters a `+` can only belong to this type, so it is allowed here even if the
  // surrounding context forbids it.
  KORVO_TRY(first, parse_type_boxed(in, true));
  if (in.at_end()) {
    TypeParen out;
    out.paren = std::move(e->group);
    out.elem = std::move(first);
    return as_type(std::move(out));
  }
  TypeTuple out;
  out.paren = std::move(e->group);
  out.elems.elements.push_back(std::move(*first));
  return parse_tuple_rest(in, out);
}

// Reads the element type first, since `[T]` and `[T; N]` differ only in what comes after it. The
// end of the group means a slice, and `;` means an array whose length expression must use up the
// rest of the group.
[[gnu::noinline]] Result<TypeSyntax> parse_bracket_type(ParseCursor& c) {
  auto e = on_heap([&] { return *c.enter_group(Delimiter::Bracket); });
  ParseCursor& in = e->inner;
  KORVO_TRY(elem, parse_type_boxed(in, true));
  if (in.at_end()) {
    TypeSlice out;
    out.bracket = std::move(e->group);
    out.elem = std::move(elem);
    return as_type(std::move(out));
  }
  if (!in.peek_op(";")) return in.error_expected("`;` or `]`");
  auto out = heap_new<TypeArray>();
  out->bracket = std::move(e->group);
  out->elem = std::move(elem);
  out->semi = in.advance();
  KORVO_TRY_ON_HEAP(len, parse_expression(in));
  if (auto err = in.expect_end()) return std::move(*err);
  out->len = std::move(len);
  return as_type(std::move(*out));
}

[[gnu::noinline]] Result<TypeSyntax> parse_reference(ParseCursor& c) {
  auto out = heap_new<TypeReference>();
  // For `&&'a u8` the outer node takes the first `&` and finds no lifetime. The recursive call
  // below then sees the second `&` and builds the inner reference with `'a`.
  out->and_token = c.advance();  // one `&` of a possible `&&`
  if (c.peek_lifetime()) {
    KORVO_TRY_ON_HEAP(lt, parse_lifetime(c));
    out->lifetime = std::move(lt);
  }
  out->mut_token = c.eat_keyword("mut");
  // A `+` is not taken by the referent: in `&A + B` the element is `A`, and the `+` stays unread
  // for the caller.
  KORVO_TRY(elem, parse_type_boxed(c, false));
  out->elem = std::move(elem);
  return as_type(std::move(*out));
}

[[gnu::noinline]] Result<TypeSyntax> parse_pointer(ParseCursor& c) {
  auto out = heap_new<TypePtr>();
  out->star = c.advance();
  // One of the two keywords is required, and whichever it is lands in `mutability`, so the printer
  // needs no case for it.
  if (!c.peek_keyword("const") && !c.peek_keyword("mut"))
    return c.error_expected("`const` or `mut`");
  out->mutability = c.advance();
  KORVO_TRY(elem, parse_type_boxed(c, false));
  out->elem = std::move(elem);
  return as_type(std::move(*out));
}

// `name:` before a bare-fn argument.
Optional<ArgName> parse_arg_name(ParseCursor& c) {
  // The operator is compared as a whole, so in `std::fmt` the text after `std` is `::` and not
  // `:`, and the path is not taken for a name. Nothing is consumed when there is no name.
  if (!c.peek_ident() || c.peek_op_text(1) != ":") return nullopt;
  ArgName out;
  out.ident = c.advance();
  out.colon = c.advance();
  return out;
}

// `for<..> unsafe extern "abi" fn`.
[[gnu::noinline]] Optional<SpannedError> parse_bare_fn_head(ParseCursor& c, TypeBareFn& out) {
  if (c.peek_keyword("for")) {
    KORVO_TRY(lifetimes, parse_bound_lifetimes(c));
    out.lifetimes = std::move(lifetimes);
  }
  out.unsafe_token = c.eat_keyword("unsafe");
  if (auto ext = c.eat_keyword("extern")) {
    Abi abi;
    abi.extern_token = std::move(*ext);
    // The string is optional: a bare `extern fn` still records an Abi, only with no name.
    if (c.peek_literal()) abi.name = c.advance();
    out.abi = std::move(abi);
  }
  KORVO_TRY(fn, c.expect_keyword("fn"));
  out.fn_token = std::move(fn);
  return nullopt;
}

// One parameter's attributes and name, or the variadic `...` (then true).
[[gnu::noinline]] Result<bool> parse_bare_fn_arg_head(ParseCursor& in, TypeBareFn& out,
                                                      BareFnArg& arg) {
  if (in.peek_punct('#')) {
    KORVO_TRY(a, parse_outer_attributes(in));
    arg.attrs = std::move(a);
  }
  // `...` is tested twice because it may stand alone or follow a name, as in `args: ...`. When the
  // result is false, `arg` already holds the attributes and name, and the cursor stands at the
  // parameter's type.
  if (!in.peek_op("...")) arg.name = parse_arg_name(in);
  if (!in.peek_op("...")) return false;
  BareVariadic v;
  // The attributes and name were collected for an ordinary parameter. They move to the variadic
  // because the caller then drops `arg` without adding it to the inputs.
  v.attrs = std::move(arg.attrs);
  v.name = std::move(arg.name);
  v.dots = *in.eat_op("...");
  v.comma = in.eat_punct(',');
  // Only one comma may follow the dots, so `..., u8` is an error.
  if (auto err = in.expect_end()) return std::move(*err);
  out.variadic = std::move(v);
  return true;
}

[[gnu::noinline]] Optional<SpannedError> parse_bare_fn_inputs(ParseCursor& c, TypeBareFn& out) {
  KORVO_TRY_ON_HEAP(e, c.expect_group(Delimiter::Parenthesis));
  out.paren = std::move(e.group);
  ParseCursor& in = e.inner;
  while (!in.at_end()) {
    // The compiler leaves the comma of a parameter removed by `cfg` in the
    // tokens it hands over (`fn(, u8)`); it is dropped, so the type prints
    // as valid Rust.
    if (in.peek_op(",")) {
      // In `(u8, , u8)` the first comma is stored as a separator below and the second is dropped
      // here, which leaves two elements with one separator between them.
      in.advance();
      continue;
    }
    auto arg = heap_new<BareFnArg>();
    KORVO_TRY(variadic, parse_bare_fn_arg_head(in, out, *arg));
    if (variadic) break;
    KORVO_TRY(ty, parse_type_boxed(in, true));
    arg->ty = std::move(ty);
    out.inputs.elements.push_back(std::move(*arg));
    if (in.at_end()) break;
    if (!in.peek_op(",")) return in.error_expected("`,`");
    out.inputs.separators.push_back(in.advance());
  }
  out.paren.inner = in.take_trailing_marks();
  return nullopt;
}

[[gnu::noinline]] Result<TypeSyntax> parse_bare_fn(ParseCursor& c) {
  auto out = heap_new<TypeBareFn>();
  if (auto err = parse_bare_fn_head(c, *out)) return std::move(*err);
  if (auto err = parse_bare_fn_inputs(c, *out)) return std::move(*err);
  KORVO_TRY(output, parse_return_type(c));
  out->output = std::move(output);
  return as_type(std::move(*out));
}

// Bounds after `impl`/`dyn`; at least one.
Result<BoundList> parse_object_bounds(ParseCursor& c, bool allow_plus) {
  if (!can_begin_bound(c)) return c.error_expected("bound");
  return parse_bounds(c, allow_plus);
}

}  // namespace

namespace parse_detail {

// Decides what an already parsed path really is: a macro call, a trait object without `dyn`, or a
// plain path. A path with a qualified self, such as `<T as A>::B`, is returned as it stands, with
// any `!` or `+` after it unread.
Result<TypeSyntax> finish_path_type(ParseCursor& c, PathTypeSyntax pt, bool allow_plus) {
  if (!pt.qself && c.peek_op("!")) {
    const TokenTree* g = c.peek(1);
    // A `!` makes a macro only when a visible group follows. Otherwise it is left unread, which is
    // why the group is checked before anything is consumed.
    if (g && g->is_group() && !g->is_group(Delimiter::None)) {
      TypeMacro out;
      out.path = std::move(pt.path);
      out.bang = c.advance();
      // The whole group is taken as one token. Its contents are not parsed, and they print back
      // unchanged.
      out.group = c.advance();
      return TypeSyntax{std::move(out)};
    }
  }
  if (allow_plus && !pt.qself && c.peek_op("+")) {
    // A trait object written without `dyn`: `Trait + Send`.
    TypeTraitObject out;
    TraitBound first;
    first.path = std::move(pt.path);
    out.bounds.elements.push_back(TypeParamBound{std::move(first)});
    out.bounds.separators.push_back(c.advance());
    // The path and its `+` are already in the list, so the remaining bounds are appended behind
    // them: `A + B + C` ends with three elements and two separators.
    KORVO_TRY(rest, parse_bounds(c, true));
    for (auto& b : rest.elements) out.bounds.elements.push_back(std::move(b));
    for (auto& s : rest.separators) out.bounds.separators.push_back(std::move(s));
    return TypeSyntax{std::move(out)};
  }
  return TypeSyntax{std::move(pt)};
}

}  // namespace parse_detail

namespace {

// The by-value argument of finish_path_type is built in this frame, which exists only after the
// path is parsed. It therefore adds nothing to parse_path_or_object, whose frame stays live
// through the recursion.
[[gnu::noinline]] Result<TypeSyntax> finish_heap_path(ParseCursor& c, PathTypeSyntax& pt,
                                                      bool allow_plus) {
  return finish_path_type(c, std::move(pt), allow_plus);
}

[[gnu::noinline]] Result<TypeSyntax> parse_path_or_object(ParseCursor& c, bool allow_plus) {
  KORVO_TRY_ON_HEAP(pt, parse_path_type(c));
  return finish_heap_path(c, pt, allow_plus);
}

[[gnu::noinline]] Result<TypeSyntax> parse_none_group(ParseCursor& c) {
  auto e = on_heap([&] { return *c.enter_group(Delimiter::None); });
  // The group bounds its own content, so a `+` inside it is accepted even after `&`, where a bare
  // one is not. The group must hold exactly one type, hence the end check below.
  KORVO_TRY(elem, parse_type_boxed(e->inner, true));
  if (auto err = e->inner.expect_end()) return std::move(*err);
  TypeGroup out;
  out.group = std::move(e->group);
  out.elem = std::move(elem);
  return as_type(std::move(out));
}

// `for<'a> fn(..)` or a trait object `for<'a> Trait<'a>`.
[[gnu::noinline]] Result<TypeSyntax> parse_for(ParseCursor& c, bool allow_plus) {
  // The lifetimes are parsed once only to see what follows them. The cursor is then rewound,
  // because both parse_bare_fn and the bounds parser read `for<..>` themselves.
  auto cp = c.checkpoint();
  KORVO_TRY(lifetimes, parse_bound_lifetimes(c));
  (void)lifetimes;
  bool is_fn = c.peek_keyword("fn") || c.peek_keyword("unsafe") || c.peek_keyword("extern");
  c.rewind(cp);
  if (is_fn) return parse_bare_fn(c);
  KORVO_TRY(bounds, parse_object_bounds(c, allow_plus));
  return as_type(TypeTraitObject{nullopt, std::move(bounds)});
}

// `impl Bounds` or `dyn Bounds`, the keyword into `keyword`.
template <class Node, auto keyword>
[[gnu::noinline]] Result<TypeSyntax> parse_keyword_bounds(ParseCursor& c, bool allow_plus) {
  Node out;
  out.*keyword = c.advance();
  KORVO_TRY(bounds, parse_object_bounds(c, allow_plus));
  out.bounds = std::move(bounds);
  return as_type(std::move(out));
}

[[gnu::noinline]] Result<TypeSyntax> parse_punct_type(ParseCursor& c, bool allow_plus) {
  std::string_view op = c.peek_op_text();
  if (op == "&" || op == "&&") return parse_reference(c);
  if (op == "*") return parse_pointer(c);
  if (op == "!") return as_type(TypeNever{c.advance()});
  if (op == "<" || op == "<<" || op == "::") return parse_path_or_object(c, allow_plus);
  return c.error_expected("type");
}

// Chooses a parser from the first token, leaving compound forms unread for the parser chosen. The
// order matters: words with a meaning of their own, such as `_`, `fn` and `impl`, are tested
// before the general path case.
Result<TypeSyntax> parse_type_inner(ParseCursor& c, bool allow_plus) {
  const TokenTree* tree = c.peek_tree();
  if (!tree) return c.error_expected("type");
  if (tree->is_group(Delimiter::None)) return parse_none_group(c);
  const TokenTree* t = c.peek();
  if (t->is_group(Delimiter::Parenthesis)) return parse_paren_type(c);
  if (t->is_group(Delimiter::Bracket)) return parse_bracket_type(c);
  if (t->is_punct()) return parse_punct_type(c, allow_plus);
  if (!t->is_ident()) return c.error_expected("type");
  if (t->is_ident("_")) return as_type(TypeInfer{c.advance()});
  if (t->is_ident("fn") || t->is_ident("unsafe") || t->is_ident("extern")) return parse_bare_fn(c);
  if (t->is_ident("for")) return parse_for(c, allow_plus);
  if (t->is_ident("impl"))
    return parse_keyword_bounds<TypeImplTrait, &TypeImplTrait::impl_token>(c, allow_plus);
  // `dyn::x` and `dyn<..>` are paths to an item named `dyn` (2015).
  if (t->is_ident("dyn") && c.peek_op_text(1) != "::" && c.peek_op_text(1) != "<")
    return parse_keyword_bounds<TypeTraitObject, &TypeTraitObject::dyn_token>(c, allow_plus);
  if (!is_segment_ident(*t)) return c.error_expected("type");
  return parse_path_or_object(c, allow_plus);
}

}  // namespace

// Nested types come back through here by way of parse_type_boxed, so this guard is the one place
// in these functions that bounds recursion. It lives until the type is finished, and input nested
// too deeply yields its error.
Result<TypeSyntax> parse_type(ParseCursor& c, bool allow_plus) {
  ParseCursor::NestingGuard guard(c);
  if (!guard.ok()) return guard.error();
  return parse_type_inner(c, allow_plus);
}

namespace {

// Moves the parsed type into its box in a frame of its own.
[[gnu::noinline]] Box<TypeSyntax> box_type(TypeSyntax& t) {
  return Box<TypeSyntax>(std::move(t));
}

}  // namespace

Result<Box<TypeSyntax>> parse_detail::parse_type_boxed(ParseCursor& c, bool allow_plus) {
  KORVO_TRY_ON_HEAP(r, parse_type(c, allow_plus));
  return box_type(r);
}

// Nothing around a whole stream could claim a `+`, so `A + B` is accepted here as a trait object.
Result<TypeSyntax> parse_type(const TokenStream& tokens) {
  ParseCursor c(tokens);
  return parse_all(c, [](ParseCursor& c) { return parse_type(c, true); });
}

}  // namespace korvo
