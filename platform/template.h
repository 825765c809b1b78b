// Quasi-quoting: generated Rust code written as Rust source text.
//
//   quote<"impl #impl_generics _korvo::Serialize for #ident #ty_generics #where_clause { #body }">(
//       "impl_generics"_a = ig, "ident"_a = ident, "ty_generics"_a = tg,
//       "where_clause"_a = wc, "body"_a = body);
//
// Template language (tokenized at compile time; any mistake fails the build):
//   - identifiers and keywords, `r#raw` identifiers, integer literals with an
//     optional integer suffix (`0`, `1u32`), `"strings"` and `b"bytes"` kept
//     as written, char literals, lifetimes (`'de`), punctuation, () [] {};
//   - `#name` interpolates the argument `"name"_a` through `emit_tokens`;
//   - `#(...)*` repeats its body once per element of the list arguments in it
//     (lists advance in lockstep, other values repeat each time); `#(...),*`
//     puts the separator (any one punct but `*`) between elements only;
//   - any other `#` is a plain punct, so `#[doc(hidden)]` is an attribute.
// Every `#name` needs an argument and every argument must be used; a list is
// only interpolated inside a repetition and every repetition holds a list.
//
// Spacing follows the compiler's lexer: a punct is joint exactly when the
// next character starts another punct, and a lifetime is a joint `'` and an
// identifier (so `&'a` has `&` alone). A punct before `#x` or `#(` is alone;
// interpolated tokens keep their own spacing, and separators are alone.
//
// Spans: the template's own tokens, groups included, are at the call site,
// or at the one span given to quote_spanned; interpolated tokens keep theirs.
//
// Arguments are held by reference until the call returns. An argument passed
// as an rvalue (`"body"_a = std::move(body)`) that the template interpolates
// exactly once, outside repetitions, is moved into the output. Outside
// namespace korvo, `using namespace korvo::template_args;` brings in `_a`.
//
// Expansion throws InternalError when the lists of one repetition differ in
// length, std::bad_alloc, and whatever an emit_tokens overload throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/optional.h"
#include "platform/tokens.h"
#include "platform/vec.h"

namespace korvo {

// How a value prints into a template. Overloads for other types live beside
// those types, in namespace korvo, and are found by argument-dependent lookup.
inline void emit_tokens(TokenStream& out, const TokenStream& value) {
  out.append(value);
}
inline void emit_tokens(TokenStream& out, TokenStream&& value) {
  out.append(std::move(value));
}
inline void emit_tokens(TokenStream& out, const TokenTree& value) {
  out.push(value);
}
inline void emit_tokens(TokenStream& out, TokenTree&& value) {
  out.push(std::move(value));
}
template <class T>
void emit_tokens(TokenStream& out, const Optional<T>& value) {
  if (value) emit_tokens(out, *value);
}
template <class T>
void emit_tokens(TokenStream& out, Optional<T>&& value) {
  if (value) emit_tokens(out, std::move(*value));
}

// Types a repetition walks element by element. A TokenStream is one value,
// not a list. Other list types may specialize this; they need size() and
// operator[].
template <class T>
inline constexpr bool is_template_list = false;
template <class T>
inline constexpr bool is_template_list<Vec<T>> = true;
template <class T, size_t N>
inline constexpr bool is_template_list<std::span<T, N>> = true;
template <class T, size_t N>
inline constexpr bool is_template_list<std::array<T, N>> = true;

// Tokens templates often interpolate. make_ident throws InternalError when
// `text` is not an identifier, since the compiler would panic on it (bytes
// past ASCII are not checked).
TokenTree make_ident(std::string_view text, Span span = {});
TokenTree int_literal(uint64_t value, Span span = {});
TokenTree u32_literal(uint32_t value, Span span = {});
TokenTree u64_literal(uint64_t value, Span span = {});
TokenTree usize_literal(uint64_t value, Span span = {});
// `value` must be valid UTF-8.
TokenTree string_literal(std::string_view value, Span span = {});
TokenTree byte_string_literal(std::string_view bytes, Span span = {});

template <size_t N>
struct FixedString {
  char chars[N] = {};
  constexpr FixedString(const char (&text)[N]) {
    for (size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

namespace template_detail {

// Deepest group nesting a template may have; expansion recurses once per level.
inline constexpr size_t kMaxDepth = 32;

enum class OpCode : uint8_t {
  Ident,
  RawIdent,
  Punct,
  Literal,
  Open,
  Close,
  Interp,
  Repeat,
  EndRepeat
};

// One step of a compiled template.
//   Ident, RawIdent, Literal: text[pos, pos + len).
//   Punct: ch and spacing.
//   Open: ch is the opening delimiter, pos the index of its Close, len the
//     number of trees it directly holds (a reserve hint).
//   Interp: pos is the index of the name.
//   Repeat: ch is the separator or 0, pos the index of its EndRepeat.
//
// Trivial types, so that the compiler's arrays of them need no constructor
// calls while the template is compiled.
struct Op {
  OpCode code;
  char ch;
  Spacing spacing;
  uint16_t pos;
  uint16_t len;
};

struct NameRef {
  uint16_t pos;
  uint16_t len;
};

// Called only where template text is wrong. It is not constexpr, so reaching
// it stops constant evaluation, and the diagnostic quotes the line that
// called it, which names the mistake.
void template_error(const char* why);

constexpr bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_ident_char(char c) {
  return is_ident_start(c) || is_digit(c);
}
constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// The compiler's punct characters, less `'`, which only starts lifetimes and
// char literals here.
constexpr bool is_punct_char(char c) {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?':
      return true;
    default:
      return false;
  }
}

constexpr bool is_integer_suffix(std::string_view s) {
  for (std::string_view ok : {"", "u8", "u16", "u32", "u64", "u128", "usize", "i8", "i16", "i32",
                              "i64", "i128", "isize"}) {
    if (s == ok) return true;
  }
  return false;
}

struct LexCounts {
  size_t ops = 0;
  size_t names = 0;
  size_t top_trees = 0;
};

class Lexer {
 public:
  // `text` must be followed by a NUL, as a FixedString's is.
  constexpr Lexer(std::string_view text, Op* ops, NameRef* names)
      : t_(text), c_(text.data()), n_(text.size()), ops_(ops), names_(names) {}

  constexpr LexCounts run() {
    if (t_.size() > 0xffff) template_error("template text is longer than 65535 characters");
    while (p_ < n_) step();
    if (depth_ != 0) template_error("unclosed delimiter in template");
    return counts_;
  }

 private:
  struct Frame {
    char close;
    size_t op;
    bool repeat;
    size_t interps;
  };

  constexpr char at(size_t i) const { return i < n_ ? c_[i] : '\0'; }

  // Whether the text at `i` lexes to a punct token (and not to `#x`, `#(`,
  // a lifetime or a char literal).
  constexpr bool punct_at(size_t i) const {
    char c = at(i);
    if (!is_punct_char(c)) return false;
    if (c == '#' && (is_ident_start(at(i + 1)) || at(i + 1) == '(')) return false;
    return true;
  }

  // The text ends in a NUL (c_[n_]), which stops every scan. Scans test
  // characters inline: calls are what cost most in constant evaluation.
  constexpr size_t scan_ident(size_t i) const {
    for (;; ++i) {
      char c = c_[i];
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
            (c >= '0' && c <= '9'))) {
        return i;
      }
    }
  }

  constexpr size_t emit(OpCode code, size_t pos = 0, size_t len = 0, char ch = 0,
                        Spacing spacing = Spacing::Alone) {
    ops_[counts_.ops] =
        Op{code, ch, spacing, static_cast<uint16_t>(pos), static_cast<uint16_t>(len)};
    return counts_.ops++;
  }

  // One more tree directly inside the innermost group (a repetition is not one).
  constexpr void count_tree() {
    for (size_t d = depth_; d > 0; --d) {
      if (!frames_[d - 1].repeat) {
        ++ops_[frames_[d - 1].op].len;
        return;
      }
    }
    ++counts_.top_trees;
  }

  constexpr void step() {
    char c = c_[p_];
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      ++p_;
      return;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
      lex_word();
      return;
    }
    if (c >= '0' && c <= '9') {
      lex_number();
      return;
    }
    switch (c) {
      case '"': {
        count_tree();
        size_t end = scan_string(p_);
        emit(OpCode::Literal, p_, end - p_);
        p_ = end;
        return;
      }
      case '\'':
        lex_apostrophe();
        return;
      case '(':
      case '[':
      case '{':
        open_group(c);
        return;
      case ')':
      case ']':
      case '}':
        close_group(c);
        return;
      case '#':
        if (is_ident_start(c_[p_ + 1])) {
          lex_interpolation();
          return;
        }
        if (c_[p_ + 1] == '(') {
          open_repetition();
          return;
        }
        break;
      case '/':
        if (c_[p_ + 1] == '/' || c_[p_ + 1] == '*') {
          template_error("comments are not allowed in template text");
        }
        break;
      default:
        if (!is_punct_char(c)) template_error("character not allowed in template text");
    }
    count_tree();
    emit(OpCode::Punct, 0, 0, c, punct_at(p_ + 1) ? Spacing::Joint : Spacing::Alone);
    ++p_;
  }

  constexpr void lex_word() {
    size_t end = scan_ident(p_);
    bool one = end == p_ + 1;
    char next = at(end);
    count_tree();
    if (one && c_[p_] == 'r' && next == '#') {
      lex_raw_ident(end + 1);
      return;
    }
    if (one && c_[p_] == 'b' && next == '"') {
      size_t lit_end = scan_string(end);
      emit(OpCode::Literal, p_, lit_end - p_);
      p_ = lit_end;
      return;
    }
    if (next == '"' || (one && c_[p_] == 'b' && next == '\'')) {
      template_error("literal prefixes other than b\"...\" are not supported");
    }
    emit(OpCode::Ident, p_, end - p_);
    p_ = end;
  }

  constexpr void lex_raw_ident(size_t start) {
    size_t end = scan_ident(start);
    std::string_view name = t_.substr(start, end - start);
    if (name.empty() || is_digit(name[0])) template_error("raw strings are not supported");
    if (name == "crate" || name == "self" || name == "super" || name == "Self" || name == "_") {
      template_error("this identifier cannot be raw");
    }
    emit(OpCode::RawIdent, start, name.size());
    p_ = end;
  }

  constexpr void lex_number() {
    size_t i = p_;
    while (is_digit(at(i)) || at(i) == '_') ++i;
    size_t end = scan_ident(i);
    if (!is_integer_suffix(t_.substr(i, end - i))) {
      template_error("only decimal integer literals with an integer suffix are supported");
    }
    count_tree();
    emit(OpCode::Literal, p_, end - p_);
    p_ = end;
  }

  // From the opening quote at `i` to just past the closing one.
  constexpr size_t scan_string(size_t i) const {
    ++i;
    while (i < n_ && c_[i] != '"') i += c_[i] == '\\' ? 2 : 1;
    if (i >= n_) template_error("unterminated string literal in template");
    ++i;
    if (is_ident_char(at(i))) template_error("literal suffixes are not supported");
    return i;
  }

  constexpr void lex_apostrophe() {
    count_tree();
    char c = at(p_ + 1);
    if (is_ident_start(c)) {
      size_t end = scan_ident(p_ + 1);
      if (at(end) == '\'') {
        if (end != p_ + 2) template_error("char literal holds more than one character");
        emit(OpCode::Literal, p_, 3);
        p_ = end + 1;
        return;
      }
      // A lifetime: `'` joint with the identifier after it.
      emit(OpCode::Punct, 0, 0, '\'', Spacing::Joint);
      count_tree();
      emit(OpCode::Ident, p_ + 1, end - p_ - 1);
      p_ = end;
      return;
    }
    size_t end = p_ + 2;
    if (c == '\\') {
      // Past the escaped character, then to the quote (`'\''`, `'\u{1f600}'`).
      end = p_ + 3;
      while (end < n_ && end < p_ + 12 && c_[end] != '\'') ++end;
    }
    if (c == '\0' || c == '\'' || at(end) != '\'') {
      template_error("malformed char literal or lifetime in template");
    }
    emit(OpCode::Literal, p_, end + 1 - p_);
    p_ = end + 1;
  }

  constexpr void lex_interpolation() {
    size_t end = scan_ident(p_ + 1);
    std::string_view name = t_.substr(p_ + 1, end - p_ - 1);
    size_t index = 0;
    while (index < counts_.names && t_.substr(names_[index].pos, names_[index].len) != name) {
      ++index;
    }
    if (index == counts_.names) {
      if (index == 255) template_error("template has more than 255 interpolation names");
      names_[index] = NameRef{static_cast<uint16_t>(p_ + 1), static_cast<uint16_t>(name.size())};
      ++counts_.names;
    }
    count_tree();
    emit(OpCode::Interp, index);
    if (repeat_frame_ != kNone) ++frames_[repeat_frame_].interps;
    p_ = end;
  }

  constexpr void push_frame(char close, size_t op, bool repeat) {
    if (depth_ == kMaxDepth) template_error("template nests groups too deeply");
    frames_[depth_++] = Frame{close, op, repeat, 0};
  }

  constexpr void open_repetition() {
    if (repeat_frame_ != kNone) template_error("nested repetitions are not supported");
    count_tree();
    repeat_frame_ = depth_;
    push_frame(')', emit(OpCode::Repeat), true);
    p_ += 2;
  }

  constexpr void open_group(char open) {
    count_tree();
    push_frame(open == '(' ? ')' : open == '[' ? ']' : '}', emit(OpCode::Open, 0, 0, open), false);
    ++p_;
  }

  constexpr void close_group(char close) {
    if (depth_ == 0) template_error("closing delimiter without an opening one in template");
    Frame& frame = frames_[depth_ - 1];
    if (frame.close != close) template_error("mismatched closing delimiter in template");
    --depth_;
    ++p_;
    if (!frame.repeat) {
      ops_[frame.op].pos = static_cast<uint16_t>(emit(OpCode::Close));
      return;
    }
    if (frame.interps == 0) template_error("repetition without an interpolation in it");
    char sep = 0;
    if (at(p_) != '*') {
      sep = at(p_);
      if (!is_punct_char(sep) || at(p_ + 1) != '*') {
        template_error("`#(...)` must be followed by `*` or by one punct and `*`");
      }
      ++p_;
    }
    ++p_;
    ops_[frame.op].ch = sep;
    ops_[frame.op].pos = static_cast<uint16_t>(emit(OpCode::EndRepeat));
    repeat_frame_ = kNone;
  }

  static constexpr size_t kNone = ~size_t{0};

  std::string_view t_;
  const char* c_;
  size_t n_;
  Op* ops_;
  NameRef* names_;
  LexCounts counts_;
  size_t p_ = 0;
  Frame frames_[kMaxDepth] = {};
  size_t depth_ = 0;
  size_t repeat_frame_ = kNone;
};

// A fixed-size array of trivial elements. Lighter to instantiate than
// std::array, which matters with one or two per template; never empty.
template <class T, size_t N>
struct Table {
  T items[N > 0 ? N : 1];
  constexpr const T* data() const { return items; }
  static constexpr size_t size() { return N; }
};

// Every step takes at least one character, so N bounds both tables.
template <size_t N>
struct Lexed {
  Op ops[N];
  NameRef names[N];
  LexCounts counts;
};

template <size_t N>
consteval Lexed<N> lex(const FixedString<N>& text) {
  Lexed<N> out{};
  out.counts = Lexer(text.view(), out.ops, out.names).run();
  return out;
}

template <class T, size_t M>
consteval Table<T, M> take(const T* from) {
  Table<T, M> out{};
  for (size_t i = 0; i < M; ++i) out.items[i] = from[i];
  return out;
}

// A template's text compiled to read-only data.
template <FixedString Text>
struct Program {
  static constexpr Lexed<sizeof(Text.chars)> lexed = lex(Text);
  static constexpr Table<Op, lexed.counts.ops> ops = take<Op, lexed.counts.ops>(lexed.ops);
  static constexpr Table<NameRef, lexed.counts.names> names =
      take<NameRef, lexed.counts.names>(lexed.names);
  static constexpr size_t top_trees = lexed.counts.top_trees;
};

struct ArgInfo {
  std::string_view name;
  bool list = false;
  bool owned = false;
};

// Resolves the template's names against the arguments of one call site.
// `arg` maps a name to its argument; `move` says the argument may be moved;
// `uses` is scratch, one per name. One pass over the ops: bind runs once per
// call site, and constant evaluation is slow.
constexpr void bind_names(std::string_view text, const Op* ops, size_t num_ops,
                          const NameRef* names, size_t num_names, const ArgInfo* args,
                          size_t num_args, uint8_t* arg, bool* move, uint16_t* uses) {
  if (num_args > 255) template_error("more than 255 template arguments");
  for (size_t i = 0; i < num_args; ++i) {
    for (size_t j = i + 1; j < num_args; ++j) {
      if (args[i].name == args[j].name) template_error("two template arguments share a name");
    }
  }
  for (size_t n = 0; n < num_names; ++n) {
    std::string_view name = text.substr(names[n].pos, names[n].len);
    size_t a = 0;
    while (a < num_args && args[a].name != name) ++a;
    if (a == num_args) template_error("`#name` in the template has no argument of that name");
    arg[n] = static_cast<uint8_t>(a);
    // Movable until a second use or a use inside a repetition shows otherwise.
    move[n] = args[a].owned && !args[a].list;
    uses[n] = 0;
  }
  for (size_t a = 0; a < num_args; ++a) {
    bool used = false;
    for (size_t n = 0; n < num_names; ++n) used = used || arg[n] == a;
    if (!used) template_error("template argument is not used by the template");
  }
  bool in_repeat = false;
  bool has_list = false;
  for (size_t i = 0; i < num_ops; ++i) {
    const Op& op = ops[i];
    if (op.code == OpCode::Repeat) {
      in_repeat = true;
      has_list = false;
    } else if (op.code == OpCode::EndRepeat) {
      if (!has_list) template_error("repetition holds no list argument");
      in_repeat = false;
    } else if (op.code == OpCode::Interp) {
      bool list = args[arg[op.pos]].list;
      if (list && !in_repeat) template_error("list argument interpolated outside a repetition");
      has_list = has_list || list;
      if (in_repeat || ++uses[op.pos] > 1) move[op.pos] = false;
    }
  }
}

template <size_t NumNames>
struct Binding {
  Table<uint8_t, NumNames> arg{};
  Table<bool, NumNames> move{};
};

template <FixedString Text, size_t NumArgs>
consteval auto bind(const std::array<ArgInfo, NumArgs>& args) {
  using P = Program<Text>;
  Binding<P::names.size()> b;
  Table<uint16_t, P::names.size()> uses{};
  bind_names(Text.view(), P::ops.data(), P::ops.size(), P::names.data(), P::names.size(),
             args.data(), NumArgs, b.arg.items, b.move.items, uses.items);
  return b;
}

// One argument with its type erased. `emit` prints the value, or element
// `index` of a list; `emit_moved` moves the value out.
struct ArgRef {
  void* value;
  void (*emit)(TokenStream& out, const void* value, size_t index);
  void (*emit_moved)(TokenStream& out, void* value);
  bool list;
  size_t size;
};

template <class V>
void emit_value(TokenStream& out, const void* value, size_t) {
  emit_tokens(out, *static_cast<const V*>(value));
}
template <class V>
void emit_moved_value(TokenStream& out, void* value) {
  emit_tokens(out, std::move(*static_cast<V*>(value)));
}
template <class L>
void emit_element(TokenStream& out, const void* value, size_t index) {
  emit_tokens(out, (*static_cast<const L*>(value))[index]);
}

template <class V, bool Owned>
[[gnu::always_inline]] inline ArgRef arg_ref(const V* value) {
  void* p = const_cast<V*>(value);
  if constexpr (is_template_list<V>) {
    return {p, &emit_element<V>, nullptr, true, static_cast<size_t>(value->size())};
  } else if constexpr (Owned) {
    return {p, &emit_value<V>, &emit_moved_value<V>, false, 0};
  } else {
    return {p, &emit_value<V>, nullptr, false, 0};
  }
}

// Everything one expansion needs; the expander itself is not a template.
struct Expansion {
  const char* text;
  const Op* ops;
  size_t num_ops;
  const NameRef* names;
  const uint8_t* arg_of_name;
  const bool* move_name;
  const ArgRef* args;
  size_t top_trees;
  Span span;
};

void expand_into(TokenStream& out, const Expansion& x);
TokenStream expand(const Expansion& x);

template <FixedString Name, class T, bool Owned>
struct NamedArg {
  using Value = std::remove_const_t<T>;
  static constexpr ArgInfo info{Name.view(), is_template_list<Value>, Owned && !std::is_const_v<T>};
  T* value;
};

template <class T>
inline constexpr bool is_named_arg = false;
template <FixedString Name, class T, bool Owned>
inline constexpr bool is_named_arg<NamedArg<Name, T, Owned>> = true;

template <FixedString Name>
struct ArgName {
  template <class T>
  NamedArg<Name, const T, false> operator=(const T& value) const {
    return {&value};
  }
  template <class T>
  requires(!std::is_lvalue_reference_v<T>) NamedArg<Name, T, true>
  operator=(T&& value) const { return {&value}; }
};

template <FixedString Text, class... Args>
[[gnu::always_inline]] inline Expansion expansion(Span span, const ArgRef* refs) {
  static_assert((is_named_arg<Args> && ...), "template arguments are written \"name\"_a = value");
  using P = Program<Text>;
  static constexpr auto binding = bind<Text>(std::array<ArgInfo, sizeof...(Args)>{Args::info...});
  return {Text.chars,
          P::ops.data(),
          P::ops.size(),
          P::names.data(),
          binding.arg.data(),
          binding.move.data(),
          refs,
          P::top_trees,
          span};
}

template <class Arg>
[[gnu::always_inline]] inline ArgRef ref_of(const Arg& arg) {
  return arg_ref<typename Arg::Value, Arg::info.owned>(arg.value);
}

}  // namespace template_detail

inline namespace template_args {
// `"name"_a = value` names one argument of a template.
template <FixedString Name>
consteval template_detail::ArgName<Name> operator""_a() {
  return {};
}
}  // namespace template_args

// These wrappers, and the helpers they call, are instantiated once per call
// site; inlined, they cost the build less than as functions of their own.

// The expansion of `Text`, its own tokens at the call site.
template <FixedString Text, class... Args>
[[gnu::always_inline]] inline TokenStream quote(const Args&... args) {
  const std::array<template_detail::ArgRef, sizeof...(Args)> refs{template_detail::ref_of(args)...};
  return template_detail::expand(template_detail::expansion<Text, Args...>(Span{}, refs.data()));
}

// The expansion of `Text`, its own tokens at `span`.
template <FixedString Text, class... Args>
[[gnu::always_inline]] inline TokenStream quote_spanned(Span span, const Args&... args) {
  const std::array<template_detail::ArgRef, sizeof...(Args)> refs{template_detail::ref_of(args)...};
  return template_detail::expand(template_detail::expansion<Text, Args...>(span, refs.data()));
}

// Appends the expansion to `out`.
template <FixedString Text, class... Args>
[[gnu::always_inline]] inline void quote_into(TokenStream& out, const Args&... args) {
  const std::array<template_detail::ArgRef, sizeof...(Args)> refs{template_detail::ref_of(args)...};
  template_detail::expand_into(out, template_detail::expansion<Text, Args...>(Span{}, refs.data()));
}

template <FixedString Text, class... Args>
[[gnu::always_inline]] inline void quote_spanned_into(TokenStream& out, Span span,
                                                      const Args&... args) {
  const std::array<template_detail::ArgRef, sizeof...(Args)> refs{template_detail::ref_of(args)...};
  template_detail::expand_into(out, template_detail::expansion<Text, Args...>(span, refs.data()));
}

}  // namespace korvo
