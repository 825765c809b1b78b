// Item syntax: the nodes a derive input parses into, the cursor the parsers
// read with, and the printers that turn nodes back into tokens.
//
// Every node is a plain value: copyable, editable in place. A node read from
// input keeps each of its tokens (text, spacing, span), so printing it gives
// back the tokens it came from. Token fields have defaults at the call site,
// so a node built in code needs only its names and children filled in.
//
// Invisible (None-delimited) groups: the cursor looks through them when it
// reads identifiers, punctuation, literals and lifetimes, and records each
// boundary it crossed as a `NoneMark` on the token it read. Printers replay
// the marks, so the groups come back where they were. Only the type and
// expression parsers, standing at such a group, keep it as a Group node.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/error.h"
#include "platform/one_of.h"
#include "platform/optional.h"
#include "platform/tokens.h"
#include "platform/vec.h"

namespace korvo {

// ---------------------------------------------------------------------------
// Tokens inside nodes

// A None-group boundary crossed next to a token. `Open` stands before the
// token, `Close` after it, `Empty` (a group holding no tokens at all, kept
// whole in `group`) on either side. For `Open`, `group` gives the delimiter
// spans; its contents are not used.
struct NoneMark {
  enum class Kind : uint8_t { Open, Close, Empty };
  Kind kind = Kind::Empty;
  bool after = false;
  TokenTree group = TokenTree::group(Delimiter::None, TokenStream{});
};

// One token tree as a node holds it: usually a leaf, sometimes a whole group
// kept opaque (a block, a macro's body, an attribute's list).
struct SyntaxToken {
  TokenTree tree = TokenTree::ident("");
  // Marks before the token come first, in order, then those after it.
  Vec<NoneMark> marks;

  SyntaxToken() = default;
  SyntaxToken(TokenTree t) : tree(std::move(t)) {}
  // Defined in syntax.cpp, like the other node holders' special members.
  [[gnu::noinline]] SyntaxToken(const SyntaxToken& o);
  [[gnu::noinline]] SyntaxToken(SyntaxToken&& o) noexcept;
  [[gnu::noinline]] SyntaxToken& operator=(const SyntaxToken& o);
  [[gnu::noinline]] SyntaxToken& operator=(SyntaxToken&& o) noexcept;
  [[gnu::noinline]] ~SyntaxToken();

  static SyntaxToken ident(std::string_view text, Span span = {}, bool raw = false) {
    return SyntaxToken(TokenTree::ident(text, span, raw));
  }
  static SyntaxToken punct(char ch, Spacing spacing = Spacing::Alone, Span span = {}) {
    return SyntaxToken(TokenTree::punct(ch, spacing, span));
  }
  static SyntaxToken literal(std::string_view text, Span span = {}) {
    return SyntaxToken(TokenTree::literal(text, span));
  }

  Span span() const { return tree.span(); }
  // Identifier text without `r#`, or a literal's text.
  const std::string& text() const { return tree.text(); }
  // A non-raw identifier with exactly this text.
  bool is_keyword(std::string_view kw) const { return tree.is_ident(kw); }
};

// An operator of several punct characters (`::`, `->`, `..=`), one token each.
struct OpToken {
  Vec<SyntaxToken> chars;

  // All characters but the last are joint, all at `span`.
  static OpToken make(std::string_view text, Span span = {});
  Span span() const { return chars.empty() ? Span{} : chars.front().span(); }
  std::string text() const;
};

// A delimited group whose contents a node holds in parsed form.
struct SyntaxGroup {
  Delimiter delimiter = Delimiter::Parenthesis;
  Span span, open, close;
  // Marks around the group as a whole.
  Vec<NoneMark> marks;
  // Empty None groups inside that no inner token could carry (e.g. `($e)`
  // with an empty `$e`), printed just before the closing delimiter.
  Vec<NoneMark> inner;

  SyntaxGroup() = default;
  explicit SyntaxGroup(Delimiter d, Span s = {}) : delimiter(d), span(s), open(s), close(s) {}
  [[gnu::noinline]] SyntaxGroup(const SyntaxGroup& o);
  [[gnu::noinline]] SyntaxGroup(SyntaxGroup&& o) noexcept;
  [[gnu::noinline]] SyntaxGroup& operator=(const SyntaxGroup& o);
  [[gnu::noinline]] SyntaxGroup& operator=(SyntaxGroup&& o) noexcept;
  [[gnu::noinline]] ~SyntaxGroup();
};

// A heap value that is copied on copy, so recursive nodes stay plain values.
template <class T>
class HeapValue {
 public:
  HeapValue() = default;
  // Defined once, in syntax.cpp, for every T a node holds.
  [[gnu::noinline]] HeapValue(const HeapValue& o);
  HeapValue(HeapValue&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  [[gnu::noinline]] HeapValue& operator=(const HeapValue& o);
  [[gnu::noinline]] HeapValue& operator=(HeapValue&& o) noexcept;
  [[gnu::noinline]] ~HeapValue();

  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_; }
  const T* operator->() const { return p_; }
  T* get() { return p_; }
  const T* get() const { return p_; }

 protected:
  // The new value is built before the old one goes, since `args` may be
  // part of it.
  template <class... Args>
  void make(Args&&... args) {
    T* fresh = new T(std::forward<Args>(args)...);
    delete std::exchange(p_, fresh);
  }
  T* p_ = nullptr;  // owned
};

// Never null except after being moved from.
template <class T>
class Box : public HeapValue<T> {
 public:
  Box() { this->make(); }
  Box(T value) { this->make(std::move(value)); }
};

// An optional value kept on the heap: for rare, large parts that would
// otherwise widen every node holding them.
template <class T>
class OptionalBox : public HeapValue<T> {
 public:
  OptionalBox() = default;
  OptionalBox(NullOpt) {}
  OptionalBox(T value) { this->make(std::move(value)); }
  OptionalBox(Optional<T> value) {
    if (value) this->make(std::move(*value));
  }

  template <class... Args>
  T& emplace(Args&&... args) {
    this->make(std::forward<Args>(args)...);
    return **this;
  }
  void reset() { delete std::exchange(this->p_, nullptr); }
  bool has_value() const { return this->p_ != nullptr; }
  explicit operator bool() const { return has_value(); }
};

// Elements with the separators between them; `separators[i]` follows
// `elements[i]`, and a trailing separator is allowed.
template <class T, class Sep = SyntaxToken>
struct SeparatedList {
  Vec<T> elements;
  Vec<Sep> separators;

  // Compiled once, in syntax.cpp, like the variants' members: the lists are
  // most of what copying or dropping a node does.
  SeparatedList() = default;
  [[gnu::noinline]] SeparatedList(const SeparatedList& o);
  [[gnu::noinline]] SeparatedList(SeparatedList&& o) noexcept;
  [[gnu::noinline]] SeparatedList& operator=(const SeparatedList& o);
  [[gnu::noinline]] SeparatedList& operator=(SeparatedList&& o) noexcept;
  [[gnu::noinline]] ~SeparatedList();

  bool empty() const { return elements.empty(); }
  size_t size() const { return elements.size(); }
  bool trailing() const { return !elements.empty() && separators.size() == elements.size(); }
  // Appends `value`, first inserting `separator` if the last element has none.
  void push(T value, Sep separator) {
    if (!elements.empty() && separators.size() < elements.size())
      separators.push_back(std::move(separator));
    elements.push_back(std::move(value));
  }
};

// The form of a node that holds nothing (a path segment without arguments,
// a bare attribute).
struct NoForm {};

// The alternative `T` of a node's variant, held inline or in a Box; null if
// the node is another form.
template <class T, class... Ts>
const T* node_as(const OneOf<Ts...>& v) {
  if constexpr ((std::is_same_v<Box<T>, Ts> || ...)) {
    auto* b = get_if<Box<T>>(&v);
    return b ? b->get() : nullptr;
  } else {
    return get_if<T>(&v);
  }
}
template <class T, class... Ts>
T* node_as(OneOf<Ts...>& v) {
  return const_cast<T*>(node_as<T>(std::as_const(v)));
}

// visit that hands boxed alternatives to `f` as their value.
template <class T>
T& unbox(T& x) {
  return x;
}
template <class T>
T& unbox(Box<T>& x) {
  return *x;
}
template <class T>
const T& unbox(const Box<T>& x) {
  return *x;
}
template <class F, class V>
decltype(auto) visit_node(F&& f, V& v) {
  return visit([&](auto& x) -> decltype(auto) { return f(unbox(x)); }, v);
}

struct TypeSyntax;
struct ExpressionSyntax;
struct GenericArgument;
struct TypeParamBound;

// ---------------------------------------------------------------------------
// Lifetimes and paths

// `'a`: the apostrophe (joint) and the identifier. Compared and ordered by the
// identifier's printed text (`r#a` is not `a`).
struct LifetimeSyntax {
  SyntaxToken apostrophe = SyntaxToken::punct('\'', Spacing::Joint);
  SyntaxToken ident = SyntaxToken::ident("_");

  // `name` without the apostrophe; `'r#a` is made with raw = true.
  static LifetimeSyntax make(std::string_view name, Span span = {}, bool raw = false);
  // `'a`, `'r#a`.
  std::string to_string() const;
  // The identifier's printed text: `a`, `static`, `r#a`.
  std::string name() const { return ident.tree.to_string(); }

  bool operator==(const LifetimeSyntax& o) const { return name() == o.name(); }
  std::strong_ordering operator<=>(const LifetimeSyntax& o) const { return name() <=> o.name(); }
};

// `<...>` arguments of a segment; `colon2` is the `::` of a turbofish.
struct AngleBracketedArgs {
  Optional<OpToken> colon2;
  SyntaxToken lt = SyntaxToken::punct('<');
  SeparatedList<GenericArgument> args;
  SyntaxToken gt = SyntaxToken::punct('>');
};

// `-> T`.
struct ReturnType {
  OpToken arrow = OpToken::make("->");
  Box<TypeSyntax> ty;
};

// `Fn(A, B) -> C` arguments.
struct ParenthesizedArgs {
  SyntaxGroup paren{Delimiter::Parenthesis};
  SeparatedList<TypeSyntax> inputs;
  Optional<ReturnType> output;
};

using PathArguments = OneOf<NoForm, AngleBracketedArgs, ParenthesizedArgs>;

// An identifier (keywords such as `crate`, `self`, `Self`, `super` and
// `$crate` included) and its arguments.
struct PathSegment {
  SyntaxToken ident;
  PathArguments arguments;

  const AngleBracketedArgs* angle() const { return get_if<AngleBracketedArgs>(&arguments); }
  AngleBracketedArgs* angle() { return get_if<AngleBracketedArgs>(&arguments); }
  const ParenthesizedArgs* parenthesized() const { return get_if<ParenthesizedArgs>(&arguments); }
  bool has_arguments() const { return !holds_alternative<NoForm>(arguments); }
};

struct PathSyntax {
  Optional<OpToken> leading_colon;
  SeparatedList<PathSegment, OpToken> segments;

  // No leading `::`, one segment without arguments, written as this
  // (non-raw) identifier.
  bool is_ident(std::string_view text) const;
};

// Which argument forms a path may carry.
enum class PathStyle : uint8_t {
  Mod,   // no arguments at all; any identifier, keywords included (`unsafe`)
  Type,  // `<..>` with or without `::`, and `(..) -> ..` (`Fn(A) -> B`)
  Expr,  // only `::<..>`, so `Vec<u8>::new` ends before `<`
};

// `<T as Trait>::Rest`. The path that goes with it holds the trait's segments
// followed by the rest; `position` says how many belong to the trait. With
// `as`, the path's `leading_colon` is the trait's own, and the `::` after `>`
// is the separator after segment `position - 1`. Without `as` (`position`
// 0), the path's `leading_colon` is the `::` after `>`.
struct QSelf {
  SyntaxToken lt = SyntaxToken::punct('<');
  Box<TypeSyntax> ty;
  size_t position = 0;
  Optional<SyntaxToken> as_token;
  SyntaxToken gt = SyntaxToken::punct('>');
};

// A type-style path with an optional qualified self.
struct PathTypeSyntax {
  OptionalBox<QSelf> qself;
  PathSyntax path;
};

// An expression-style path (`Vec::<u8>::new`, `<T as Trait>::f`).
struct ExpressionPathSyntax {
  OptionalBox<QSelf> qself;
  PathSyntax path;
};

// ---------------------------------------------------------------------------
// Bounds and generic arguments

// `for<'a, 'b>`.
struct BoundLifetimes {
  SyntaxToken for_token = SyntaxToken::ident("for");
  SyntaxToken lt = SyntaxToken::punct('<');
  SeparatedList<LifetimeSyntax> lifetimes;
  SyntaxToken gt = SyntaxToken::punct('>');
};

// `?Sized`, `~const Tr`, `for<'a> Fn(&'a u8)`, `(?Sized)`.
struct TraitBound {
  Optional<SyntaxGroup> paren;
  OptionalBox<BoundLifetimes> lifetimes;
  // `?`, `~` `const`, `const`, `async`, `!`, as written.
  Vec<SyntaxToken> modifiers;
  // The modifiers stood before `for<..>` (`?for<'a> Tr`).
  bool modifiers_first = false;
  PathSyntax path;

  bool is_maybe() const;  // has `?`
};

// A bound kept as its tokens: `use<'a, T>` capture lists.
struct VerbatimBound {
  Vec<SyntaxToken> tokens;
};

struct TypeParamBound {
  OneOf<TraitBound, LifetimeSyntax, VerbatimBound> value;

  const TraitBound* trait() const { return get_if<TraitBound>(&value); }
  TraitBound* trait() { return get_if<TraitBound>(&value); }
  const LifetimeSyntax* lifetime() const { return get_if<LifetimeSyntax>(&value); }
};

using BoundList = SeparatedList<TypeParamBound>;  // separated by `+`

// A const argument (`3`, `-1`, `{ N + 1 }`, `true`, an expression group),
// kept as its tokens.
struct ConstArgument {
  Vec<SyntaxToken> tokens;
};

// `Item = T`, `Item<'a> = T`.
struct AssocType {
  SyntaxToken ident;
  OptionalBox<AngleBracketedArgs> generics;
  SyntaxToken eq = SyntaxToken::punct('=');
  Box<TypeSyntax> ty;
};

// `N = 3`, `N = { .. }`.
struct AssocConst {
  SyntaxToken ident;
  OptionalBox<AngleBracketedArgs> generics;
  SyntaxToken eq = SyntaxToken::punct('=');
  ConstArgument value;
};

// `Item: Bound + Bound`.
struct Constraint {
  SyntaxToken ident;
  OptionalBox<AngleBracketedArgs> generics;
  SyntaxToken colon = SyntaxToken::punct(':');
  BoundList bounds;
};

struct GenericArgument {
  OneOf<LifetimeSyntax, Box<TypeSyntax>, ConstArgument, AssocType, AssocConst, Constraint> value;

  const LifetimeSyntax* lifetime() const { return get_if<LifetimeSyntax>(&value); }
  const TypeSyntax* type() const;
  TypeSyntax* type();
};

// ---------------------------------------------------------------------------
// Attributes (parsed by the item layer; fields and bare-fn arguments hold them)

// `#[path]`, `#[path(tokens)]`, `#[path = expr]`, and `#![..]`.
struct AttributeSyntax {
  // The list form: the group is kept whole, its tokens unparsed.
  struct List {
    SyntaxToken group;

    Delimiter delimiter() const { return group.tree.delimiter(); }
    const TokenStream& tokens() const { return group.tree.stream(); }
    Span span() const { return group.tree.span(); }
  };
  struct NameValue {
    SyntaxToken eq = SyntaxToken::punct('=');
    Box<ExpressionSyntax> value;
  };

  SyntaxToken pound = SyntaxToken::punct('#');
  Optional<SyntaxToken> bang;
  SyntaxGroup bracket{Delimiter::Bracket};
  PathSyntax path;
  // NoForm: the bare path.
  OneOf<NoForm, List, NameValue> form;

  bool is_bare() const { return holds_alternative<NoForm>(form); }
  const List* list() const { return get_if<List>(&form); }
  const NameValue* name_value() const { return get_if<NameValue>(&form); }
};

// ---------------------------------------------------------------------------
// Types

struct TypeVerbatim {
  Vec<SyntaxToken> tokens;
};

// `[T; N]`
struct TypeArray {
  SyntaxGroup bracket{Delimiter::Bracket};
  Box<TypeSyntax> elem;
  SyntaxToken semi = SyntaxToken::punct(';');
  Box<ExpressionSyntax> len;
};

// `extern "C"`, `extern`.
struct Abi {
  SyntaxToken extern_token = SyntaxToken::ident("extern");
  Optional<SyntaxToken> name;  // the string literal
};

// An optional `name:` (an identifier or `_`) before a bare-fn argument.
struct ArgName {
  SyntaxToken ident;
  SyntaxToken colon = SyntaxToken::punct(':');
};

struct BareFnArg {
  Vec<AttributeSyntax> attrs;
  Optional<ArgName> name;
  Box<TypeSyntax> ty;
};

// `...` closing a variadic argument list, with its optional `name:` and a
// comma after it.
struct BareVariadic {
  Vec<AttributeSyntax> attrs;
  Optional<ArgName> name;
  OpToken dots = OpToken::make("...");
  Optional<SyntaxToken> comma;
};

// `for<'a> unsafe extern "C" fn(a: A, ...) -> R`. A comma before `...` is
// the trailing separator of `inputs`.
struct TypeBareFn {
  Optional<BoundLifetimes> lifetimes;
  Optional<SyntaxToken> unsafe_token;
  Optional<Abi> abi;
  SyntaxToken fn_token = SyntaxToken::ident("fn");
  SyntaxGroup paren{Delimiter::Parenthesis};
  SeparatedList<BareFnArg> inputs;
  Optional<BareVariadic> variadic;
  Optional<ReturnType> output;
};

// A type inside an invisible group (a `$t:ty` fragment).
struct TypeGroup {
  SyntaxGroup group{Delimiter::None};
  Box<TypeSyntax> elem;
};

struct TypeImplTrait {
  SyntaxToken impl_token = SyntaxToken::ident("impl");
  BoundList bounds;
};

// `dyn A + B`, or bare `A + B`.
struct TypeTraitObject {
  Optional<SyntaxToken> dyn_token;
  BoundList bounds;
};

struct TypeInfer {
  SyntaxToken underscore = SyntaxToken::ident("_");
};

struct TypeNever {
  SyntaxToken bang = SyntaxToken::punct('!');
};

// `m!(..)`; the group is kept whole.
struct TypeMacro {
  PathSyntax path;
  SyntaxToken bang = SyntaxToken::punct('!');
  SyntaxToken group;

  Delimiter delimiter() const { return group.tree.delimiter(); }
  const TokenStream& tokens() const { return group.tree.stream(); }
};

// `(T)`; `(T,)` and `()` are tuples.
struct TypeParen {
  SyntaxGroup paren{Delimiter::Parenthesis};
  Box<TypeSyntax> elem;
};

// `*const T`, `*mut T`.
struct TypePtr {
  SyntaxToken star = SyntaxToken::punct('*');
  SyntaxToken mutability = SyntaxToken::ident("const");  // `const` or `mut`
  Box<TypeSyntax> elem;

  bool is_mut() const { return mutability.is_keyword("mut"); }
};

struct TypeReference {
  SyntaxToken and_token = SyntaxToken::punct('&');
  OptionalBox<LifetimeSyntax> lifetime;
  Optional<SyntaxToken> mut_token;
  Box<TypeSyntax> elem;
};

struct TypeSlice {
  SyntaxGroup bracket{Delimiter::Bracket};
  Box<TypeSyntax> elem;
};

struct TypeTuple {
  SyntaxGroup paren{Delimiter::Parenthesis};
  SeparatedList<TypeSyntax> elems;
};

struct TypeSyntax {
  // Rare, large forms are boxed so the common ones stay small.
  OneOf<TypeVerbatim, TypeArray, Box<TypeBareFn>, TypeGroup, TypeImplTrait, TypeTraitObject,
        TypeInfer, TypeNever, Box<TypeMacro>, TypeParen, PathTypeSyntax, TypePtr, TypeReference,
        TypeSlice, TypeTuple>
      node;

  template <class T>
  bool is() const {
    return as<T>() != nullptr;
  }
  template <class T>
  T* as() {
    return node_as<T>(node);
  }
  template <class T>
  const T* as() const {
    return node_as<T>(node);
  }
};

inline const TypeSyntax* GenericArgument::type() const {
  auto* b = get_if<Box<TypeSyntax>>(&value);
  return b ? b->get() : nullptr;
}
inline TypeSyntax* GenericArgument::type() {
  auto* b = get_if<Box<TypeSyntax>>(&value);
  return b ? b->get() : nullptr;
}

// ---------------------------------------------------------------------------
// Expressions. The forms a rewrite walks into are kept as structure; every
// other form is kept as its tokens (Verbatim). The parser follows Rust's
// precedence, so an expression ends exactly where rustc would end it.

// A field name (raw flag kept) or a positional index, which prints as an
// unsuffixed integer literal at its span.
struct MemberSyntax {
  struct Unnamed {
    uint32_t index = 0;
    Span span;
  };
  OneOf<SyntaxToken, Unnamed> value;

  bool is_named() const { return holds_alternative<SyntaxToken>(value); }
  const SyntaxToken* ident() const { return get_if<SyntaxToken>(&value); }
  const Unnamed* unnamed() const { return get_if<Unnamed>(&value); }
};

struct ExprVerbatim {
  Vec<SyntaxToken> tokens;
};

// A literal token (`"a"`, `1u8`, `'c'`); `true`/`false` are paths.
struct ExprLit {
  SyntaxToken lit;
};

// An expression inside an invisible group (a `$e:expr` fragment).
struct ExprGroup {
  SyntaxGroup group{Delimiter::None};
  Box<ExpressionSyntax> inner;
};

// Arithmetic, bit, comparison, lazy boolean and compound-assignment
// operators. Plain `=` and ranges are Verbatim. A run of operators of one
// precedence level is one node, grouped left to right, so a long chain is
// length rather than depth; compound assignment, grouped right to left,
// nests in the last operand.
struct ExprBinary {
  // An operator and the operand after it.
  struct Link {
    OpToken op;
    Box<ExpressionSyntax> right;  // binds tighter than op, but after `+=` and kin
  };
  Box<ExpressionSyntax> first;  // the operand before the first operator
  Vec<Link> rest;               // in source order; never empty
};

// `-x`, `!x`, `*x`. References `&x` are Verbatim.
struct ExprUnary {
  SyntaxToken op = SyntaxToken::punct('-');
  Box<ExpressionSyntax> operand;
};

struct ExprCall {
  Box<ExpressionSyntax> func;
  SyntaxGroup paren{Delimiter::Parenthesis};
  SeparatedList<ExpressionSyntax> args;
};

struct ExprCast {
  Box<ExpressionSyntax> expr;
  SyntaxToken as_token = SyntaxToken::ident("as");
  Box<TypeSyntax> ty;
};

struct ExprField {
  Box<ExpressionSyntax> base;
  SyntaxToken dot = SyntaxToken::punct('.');
  MemberSyntax member;
};

struct ExprIndex {
  Box<ExpressionSyntax> expr;
  SyntaxGroup bracket{Delimiter::Bracket};
  Box<ExpressionSyntax> index;
};

struct ExprParen {
  SyntaxGroup paren{Delimiter::Parenthesis};
  Box<ExpressionSyntax> inner;
};

struct ExpressionSyntax {
  OneOf<ExprVerbatim, ExprLit, ExprGroup, ExprBinary, ExprUnary, ExprCall, ExprCast, ExprField,
        ExprIndex, ExprParen, ExpressionPathSyntax>
      node;

  template <class T>
  bool is() const {
    return as<T>() != nullptr;
  }
  template <class T>
  T* as() {
    return node_as<T>(node);
  }
  template <class T>
  const T* as() const {
    return node_as<T>(node);
  }
};

// ---------------------------------------------------------------------------
// Generics and where clauses

// `'a: 'b + 'c`
struct LifetimeParam {
  LifetimeSyntax lifetime;
  Optional<SyntaxToken> colon;
  SeparatedList<LifetimeSyntax> bounds;  // separated by `+`
};

struct TypeDefault {
  SyntaxToken eq = SyntaxToken::punct('=');
  TypeSyntax ty;
};

// `T: Bound + 'a = Default`
struct TypeParam {
  SyntaxToken ident;
  Optional<SyntaxToken> colon;
  BoundList bounds;
  Optional<TypeDefault> default_value;
};

// `= 3`, `= { N }`, `= -1`, `= M`: kept as tokens.
struct ConstDefault {
  SyntaxToken eq = SyntaxToken::punct('=');
  Vec<SyntaxToken> tokens;
};

// `const N: usize = 3`
struct ConstParam {
  SyntaxToken const_token = SyntaxToken::ident("const");
  SyntaxToken ident;
  SyntaxToken colon = SyntaxToken::punct(':');
  TypeSyntax ty;
  Optional<ConstDefault> default_value;
};

struct ParamSyntax {
  Vec<AttributeSyntax> attrs;
  OneOf<LifetimeParam, TypeParam, ConstParam> kind;

  const LifetimeParam* lifetime() const { return get_if<LifetimeParam>(&kind); }
  const TypeParam* type() const { return get_if<TypeParam>(&kind); }
  const ConstParam* const_param() const { return get_if<ConstParam>(&kind); }
};

// `for<'a> Bounded: A + B`
struct TypePredicate {
  OptionalBox<BoundLifetimes> lifetimes;
  TypeSyntax bounded_ty;
  SyntaxToken colon = SyntaxToken::punct(':');
  BoundList bounds;
};

// `'a: 'b + 'c`
struct LifetimePredicate {
  LifetimeSyntax lifetime;
  SyntaxToken colon = SyntaxToken::punct(':');
  SeparatedList<LifetimeSyntax> bounds;  // separated by `+`
};

struct PredicateSyntax {
  OneOf<TypePredicate, LifetimePredicate> kind;
};

struct WhereSyntax {
  SyntaxToken where_token = SyntaxToken::ident("where");
  SeparatedList<PredicateSyntax> predicates;
};

// `<params>` and the where clause. `lt`/`gt` are set when angle brackets were
// written (`S<>` included); with params and no brackets, call-site ones print.
struct GenericsSyntax {
  Optional<SyntaxToken> lt;
  SeparatedList<ParamSyntax> params;
  Optional<SyntaxToken> gt;
  Optional<WhereSyntax> where_clause;
};

// ---------------------------------------------------------------------------
// Items (parsed and printed by the item layer: parse_item.cpp, print_item.cpp)

// A string literal token (ordinary or raw, optionally suffixed).
struct StringLiteralSyntax {
  SyntaxToken token;

  Span span() const { return token.span(); }
};

enum class VisibilityKind : uint8_t { Inherited, Public, Crate, Self, Super, Restricted };

// Kept as the tokens it was written with, None groups included (an empty
// `$vis` is an empty None group and prints as one).
struct VisibilitySyntax {
  VisibilityKind kind = VisibilityKind::Inherited;
  Vec<SyntaxToken> tokens;
};

struct FieldSyntax {
  Vec<AttributeSyntax> attrs;
  VisibilitySyntax vis;
  Optional<SyntaxToken> ident;
  Optional<SyntaxToken> colon;
  TypeSyntax ty;
};

// `{ named }`, `(unnamed)`, or nothing. `group` is unused for Unit.
struct FieldListSyntax {
  enum class Kind : uint8_t { Named, Unnamed, Unit };
  Kind kind = Kind::Unit;
  SyntaxGroup group{Delimiter::Brace};
  SeparatedList<FieldSyntax> fields;

  bool is_named() const { return kind == Kind::Named; }
  bool is_unnamed() const { return kind == Kind::Unnamed; }
  bool is_unit() const { return kind == Kind::Unit; }
};

struct Discriminant {
  SyntaxToken eq = SyntaxToken::punct('=');
  ExpressionSyntax expr;
};

struct VariantSyntax {
  Vec<AttributeSyntax> attrs;
  SyntaxToken ident;
  FieldListSyntax fields;
  Optional<Discriminant> discriminant;
};

struct ItemSyntax {
  struct Struct {
    FieldListSyntax fields;
    Optional<SyntaxToken> semi;
  };
  struct Enum {
    SyntaxGroup brace{Delimiter::Brace};
    SeparatedList<VariantSyntax> variants;
  };
  struct Union {
    FieldListSyntax fields;  // named
  };

  Vec<AttributeSyntax> attrs;
  VisibilitySyntax vis;
  SyntaxToken keyword = SyntaxToken::ident("struct");  // `struct`, `enum` or `union`
  SyntaxToken ident;
  GenericsSyntax generics;
  OneOf<Struct, Enum, Union> data;
};

// The node variants, whose members are compiled once, in syntax.cpp.
#define KORVO_SYNTAX_FORMS(X)         \
  X(PathArguments)                    \
  X(decltype(TypeParamBound::value))  \
  X(decltype(GenericArgument::value)) \
  X(decltype(AttributeSyntax::form))  \
  X(decltype(TypeSyntax::node))       \
  X(decltype(MemberSyntax::value))    \
  X(decltype(ExpressionSyntax::node)) \
  X(decltype(ParamSyntax::kind))      \
  X(decltype(PredicateSyntax::kind))  \
  X(decltype(ItemSyntax::data))
KORVO_SYNTAX_FORMS(KORVO_ONE_OF_EXTERN)

// ---------------------------------------------------------------------------
// Parse cursor

// Reads a token stream left to right, looking through None groups (see the
// top of this file). The stream must outlive the cursor. Punctuation is read
// one character at a time; `peek_op` sees the operator the characters glue
// into (joint characters, left to right, as rustc glues them), and
// `peek_punct` sees only the first character, so `>` can be split off `>>`.
class ParseCursor {
 public:
  // End-of-input errors point at the last tree of `tokens`.
  explicit ParseCursor(const TokenStream& tokens);
  // End-of-input errors point at `end` (e.g. the enclosing closing delimiter).
  ParseCursor(const TokenStream& tokens, Span end);

  // --- looking ahead (never consumes)
  bool at_end() const;
  // The `n`-th token ahead, looking through None groups; a delimited group is
  // one token. Null past the end.
  const TokenTree* peek(size_t n = 0) const;
  // The tree at the cursor without looking into a None group. Null at end.
  const TokenTree* peek_tree() const;
  bool peek_ident() const;                       // any identifier, raw or not
  bool peek_keyword(std::string_view kw) const;  // a non-raw identifier with this text
  bool peek_punct(char ch) const;                // first character only
  bool peek_op(std::string_view op) const;       // exactly this glued operator
  // The glued operator at the cursor (`::`, `>>=`, `+`), or "" if no punct.
  std::string_view peek_op_text(size_t n = 0) const;  // of the n-th token ahead
  bool peek_lifetime() const;                         // `'` then an identifier
  bool peek_literal() const;
  // A group with this delimiter; for None, one standing at the cursor.
  bool peek_group(Delimiter d) const;
  // Span of the next token (a group's opening delimiter), or the end span.
  Span peek_span() const;

  // --- consuming
  // The next token, None-group boundaries recorded as marks. Call only when
  // !at_end(); at the end it returns an empty identifier at the end span.
  SyntaxToken advance();
  // The tree at the cursor as one token, a None group included.
  SyntaxToken advance_tree();
  Optional<SyntaxToken> eat_keyword(std::string_view kw);
  Optional<SyntaxToken> eat_punct(char ch);  // splits a glued operator
  Optional<OpToken> eat_op(std::string_view op);
  Result<SyntaxToken> expect_ident(std::string_view what = "identifier");
  Result<SyntaxToken> expect_keyword(std::string_view kw);
  Result<SyntaxToken> expect_punct(char ch);
  Result<OpToken> expect_op(std::string_view op);

  struct Entered;
  // Consumes a group with this delimiter (looking through None groups; for
  // None, the group standing at the cursor) and gives a cursor over its
  // contents whose end span is the closing delimiter.
  Optional<Entered> enter_group(Delimiter d);
  Result<Entered> expect_group(Delimiter d);

  // Empty None groups left when the cursor consumed nothing (see
  // SyntaxGroup::inner); consumes them.
  Vec<NoneMark> take_trailing_marks();

  // --- positions and errors
  // Span of the last token consumed (a group's whole span); the call site
  // before anything was consumed.
  Span prev_span() const { return prev_span_; }
  bool consumed_any() const { return consumed_any_; }
  Span end_span() const { return end_span_; }
  // "expected {what}, found `x`" at the next token, or "unexpected end of
  // input, expected {what}" at the end span. `what` is e.g. "type" or "`>`".
  SpannedError error_expected(std::string_view what) const;
  // "unexpected token `x`" at the next token.
  SpannedError error_unexpected() const;
  // Null when at the end, else error_unexpected().
  Optional<SpannedError> expect_end() const;

  // --- nesting bound: every recursive parser holds a guard per level
  size_t depth() const { return depth_; }
  class NestingGuard {
   public:
    explicit NestingGuard(ParseCursor& c);
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool ok() const { return ok_; }
    // "syntax nested too deeply" at the next token.
    SpannedError error() const;

   private:
    ParseCursor& c_;
    bool ok_;
  };

  // --- backtracking
  struct Checkpoint;
  Checkpoint checkpoint() const;
  void rewind(const Checkpoint& cp);

  // Every token consumed from now on (trees at this cursor's level, groups
  // whole) is also appended to `log`; null stops it. Rewinding truncates it.
  void set_log(Vec<SyntaxToken>* log) { log_ = log; }
  Vec<SyntaxToken>* log() const { return log_; }

 private:
  struct Frame {
    const TokenStream* stream;
    size_t pos;
    bool invisible;  // a None group entered by looking through it
  };

  void finish_consume(SyntaxToken& tok);

  Vec<Frame> frames_;
  Span end_span_;
  char end_char_ = 0;  // the closing delimiter at end_span_, when known
  Span prev_span_;
  bool consumed_any_ = false;
  size_t depth_ = 0;
  Vec<SyntaxToken>* log_ = nullptr;
};

struct ParseCursor::Entered {
  SyntaxGroup group;
  ParseCursor inner;
};

struct ParseCursor::Checkpoint {
  Vec<Frame> frames;
  Span prev_span;
  bool consumed_any;
  size_t log_size;
};

// ---------------------------------------------------------------------------
// Parsers. The cursor forms read what they can and leave the rest; the
// stream forms also require that nothing is left ("unexpected token").

// `allow_plus` false stops before a `+` (after `&`, `as`, `->`, ...).
Result<TypeSyntax> parse_type(ParseCursor& c, bool allow_plus = true);
Result<PathSyntax> parse_path(ParseCursor& c, PathStyle style);
Result<PathTypeSyntax> parse_path_type(ParseCursor& c);
Result<ExpressionPathSyntax> parse_expression_path(ParseCursor& c);
Result<ExpressionSyntax> parse_expression(ParseCursor& c);
Result<LifetimeSyntax> parse_lifetime(ParseCursor& c);
Result<TypeParamBound> parse_bound(ParseCursor& c);
// Bounds joined by `+` (trailing `+` allowed); stops where no bound begins.
Result<BoundList> parse_bounds(ParseCursor& c, bool allow_plus = true);
Result<AngleBracketedArgs> parse_angle_bracketed_args(ParseCursor& c);
// `<params>` only (an empty GenericsSyntax when no `<` follows); the where
// clause is read apart, since it may follow a tuple struct's fields.
Result<GenericsSyntax> parse_generics(ParseCursor& c);
// Nothing when no `where` follows.
Result<Optional<WhereSyntax>> parse_where_clause(ParseCursor& c);
Result<PredicateSyntax> parse_predicate(ParseCursor& c);

Result<TypeSyntax> parse_type(const TokenStream& tokens);
Result<PathSyntax> parse_path(const TokenStream& tokens, PathStyle style);
Result<PathTypeSyntax> parse_path_type(const TokenStream& tokens);
Result<ExpressionPathSyntax> parse_expression_path(const TokenStream& tokens);
Result<ExpressionSyntax> parse_expression(const TokenStream& tokens);
Result<LifetimeSyntax> parse_lifetime(const TokenStream& tokens);
// `<params>` optionally followed by a where clause.
Result<GenericsSyntax> parse_generics(const TokenStream& tokens);
// Must begin with `where`.
Result<WhereSyntax> parse_where_clause(const TokenStream& tokens);
Result<PredicateSyntax> parse_predicate(const TokenStream& tokens);

// Item layer (parse_item.cpp).
Result<ItemSyntax> parse_item(const TokenStream& tokens);
Result<ItemSyntax> parse_item(ParseCursor& c);
Result<AttributeSyntax> parse_attribute(ParseCursor& c);
// Zero or more `#[..]`.
Result<Vec<AttributeSyntax>> parse_outer_attributes(ParseCursor& c);
Result<VisibilitySyntax> parse_visibility(ParseCursor& c);
Result<FieldListSyntax> parse_field_list(ParseCursor& c);
Result<FieldSyntax> parse_field(ParseCursor& c, bool named);
Result<VariantSyntax> parse_variant(ParseCursor& c);

// ---------------------------------------------------------------------------
// Printing

// Builds output trees from node tokens, replaying None marks and delimited
// groups. Marks that open inside a node close where they closed in the input;
// a group left open when printing stops is closed by `finish`.
class Printer {
 public:
  explicit Printer(TokenStream& out);
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  void token(const SyntaxToken& t);
  void tokens(const Vec<SyntaxToken>& ts) {
    for (const auto& t : ts) token(t);
  }
  void op(const OpToken& o) { tokens(o.chars); }
  void tree(const TokenTree& t);
  void stream(const TokenStream& s);
  // The contents printed between open and close go inside the group.
  void open(const SyntaxGroup& g);
  void close(const SyntaxGroup& g);
  // Appends everything to the output stream; call once at the end.
  void finish();

 private:
  struct Frame {
    TokenStream stream;
    bool explicit_group;  // opened by `open`, not by a mark
    Delimiter delimiter;
    Span span, open, close;
  };
  void apply(const NoneMark& m);
  void pop();
  TokenStream& current();

  TokenStream& out_;
  Vec<Frame> frames_;
};

// Exact printers: the tokens as they were read.
void print(Printer& p, const SyntaxToken& t);
void print(Printer& p, const OpToken& t);
template <class T, class Sep>
void print(Printer& p, const SeparatedList<T, Sep>& list) {
  for (size_t i = 0; i < list.elements.size(); ++i) {
    print(p, list.elements[i]);
    if (i < list.separators.size()) print(p, list.separators[i]);
  }
}
void print(Printer& p, const LifetimeSyntax& x);
void print(Printer& p, const AngleBracketedArgs& x);
void print(Printer& p, const ParenthesizedArgs& x);
void print(Printer& p, const ReturnType& x);
void print(Printer& p, const PathSegment& x);
void print(Printer& p, const PathSyntax& x);
void print(Printer& p, const PathTypeSyntax& x);
void print(Printer& p, const ExpressionPathSyntax& x);
void print(Printer& p, const BoundLifetimes& x);
void print(Printer& p, const TraitBound& x);
void print(Printer& p, const TypeParamBound& x);
void print(Printer& p, const GenericArgument& x);
void print(Printer& p, const BareFnArg& x);
void print(Printer& p, const TypeSyntax& x);
void print(Printer& p, const MemberSyntax& x);
void print(Printer& p, const ExpressionSyntax& x);
void print(Printer& p, const ParamSyntax& x);
// Without attributes or default: the parameter as an impl's list has it.
void print_bounded_param(Printer& p, const ParamSyntax& x);
void print(Printer& p, const PredicateSyntax& x);
// `where` and the predicates, the keyword printed even with no predicates.
void print(Printer& p, const WhereSyntax& x);
// The `<params>` part as written (nothing without brackets or params); the
// where clause is printed by whoever places it.
void print(Printer& p, const GenericsSyntax& x);
// Item layer (print_item.cpp).
void print(Printer& p, const AttributeSyntax& x);
void print(Printer& p, const VisibilitySyntax& x);
void print(Printer& p, const FieldSyntax& x);
void print(Printer& p, const FieldListSyntax& x);
void print(Printer& p, const VariantSyntax& x);
void print(Printer& p, const ItemSyntax& x);
void print(Printer& p, const StringLiteralSyntax& x);

// Printing into a stream: what templates interpolate. Exact for every node
// but two: an empty where clause prints nothing, and a GenericsSyntax prints
// the form wrapper types declare (params with bounds in angle brackets,
// lifetimes first, attributes and where clause left out, defaults kept;
// nothing without params).
template <class T>
void emit_via_printer(TokenStream& out, const T& x) {
  Printer p(out);
  print(p, x);
  p.finish();
}
void emit_tokens(TokenStream& out, const SyntaxToken& x);
void emit_tokens(TokenStream& out, const OpToken& x);
template <class T, class Sep>
void emit_tokens(TokenStream& out, const SeparatedList<T, Sep>& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const LifetimeSyntax& x);
void emit_tokens(TokenStream& out, const AngleBracketedArgs& x);
void emit_tokens(TokenStream& out, const ParenthesizedArgs& x);
void emit_tokens(TokenStream& out, const ReturnType& x);
void emit_tokens(TokenStream& out, const PathSegment& x);
void emit_tokens(TokenStream& out, const PathSyntax& x);
void emit_tokens(TokenStream& out, const PathTypeSyntax& x);
void emit_tokens(TokenStream& out, const ExpressionPathSyntax& x);
void emit_tokens(TokenStream& out, const BoundLifetimes& x);
void emit_tokens(TokenStream& out, const TraitBound& x);
void emit_tokens(TokenStream& out, const TypeParamBound& x);
void emit_tokens(TokenStream& out, const GenericArgument& x);
void emit_tokens(TokenStream& out, const BareFnArg& x);
void emit_tokens(TokenStream& out, const TypeSyntax& x);
void emit_tokens(TokenStream& out, const MemberSyntax& x);
void emit_tokens(TokenStream& out, const ExpressionSyntax& x);
void emit_tokens(TokenStream& out, const ParamSyntax& x);
void emit_tokens(TokenStream& out, const PredicateSyntax& x);
void emit_tokens(TokenStream& out, const WhereSyntax& x);
void emit_tokens(TokenStream& out, const GenericsSyntax& x);
// Item layer (print_item.cpp).
void emit_tokens(TokenStream& out, const AttributeSyntax& x);
void emit_tokens(TokenStream& out, const VisibilitySyntax& x);
void emit_tokens(TokenStream& out, const FieldSyntax& x);
void emit_tokens(TokenStream& out, const FieldListSyntax& x);
void emit_tokens(TokenStream& out, const VariantSyntax& x);
void emit_tokens(TokenStream& out, const ItemSyntax& x);
void emit_tokens(TokenStream& out, const StringLiteralSyntax& x);

template <class T>
TokenStream tokens_of(const T& x) {
  TokenStream s;
  emit_tokens(s, x);
  return s;
}

}  // namespace korvo
