// Token trees as the compiler hands them over and takes them back.
//
// A Span is an opaque id: 0 is the call site, every other id names a span the
// bridge was given. The core never invents spans; it only copies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/vec.h"

namespace korvo {

struct Span {
  uint32_t id = 0;

  static constexpr Span call_site() { return Span{}; }
  constexpr bool is_call_site() const { return id == 0; }
  constexpr bool operator==(const Span&) const = default;
};

// Deepest nesting of groups, or of syntax, that any layer accepts; deeper
// input gets an error instead of a deep recursion.
inline constexpr size_t kMaxNestingDepth = 128;

enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };
enum class TokenKind : uint8_t { Ident, Punct, Literal, Group };

class TokenStream;

class TokenTree {
 public:
  // `text` of an identifier never holds the `r#` prefix; `raw` says it had one.
  static TokenTree ident(std::string_view text, Span span = {}, bool raw = false);
  static TokenTree punct(char ch, Spacing spacing = Spacing::Alone, Span span = {});
  // `text` is the literal's source form, e.g. `"a\n"`, `1u32`, `r#"x"#`.
  static TokenTree literal(std::string_view text, Span span = {});
  static TokenTree group(Delimiter delimiter, TokenStream stream, Span span = {});
  static TokenTree group(Delimiter delimiter, TokenStream stream, Span span, Span open, Span close);

  // Copies and moves stay inline (defined below): every token of the output
  // passes through them, and calls there slow expansion by several percent.
  TokenTree(const TokenTree& other);
  TokenTree(TokenTree&& other) noexcept;
  TokenTree& operator=(const TokenTree& other);
  TokenTree& operator=(TokenTree&& other) noexcept;
  [[gnu::always_inline]] ~TokenTree() { drop(stream_); }

  TokenKind kind() const { return kind_; }
  bool is_ident() const { return kind_ == TokenKind::Ident; }
  bool is_punct() const { return kind_ == TokenKind::Punct; }
  bool is_literal() const { return kind_ == TokenKind::Literal; }
  bool is_group() const { return kind_ == TokenKind::Group; }
  // A non-raw identifier with exactly this text.
  bool is_ident(std::string_view text) const {
    return kind_ == TokenKind::Ident && !raw_ && text_ == text;
  }
  bool is_punct(char ch) const { return kind_ == TokenKind::Punct && ch_ == ch; }
  bool is_group(Delimiter d) const { return kind_ == TokenKind::Group && delim_ == d; }

  // Identifier text without `r#`, or a literal's source text.
  const std::string& text() const { return text_; }
  bool raw() const { return raw_; }
  char ch() const { return ch_; }
  Spacing spacing() const { return spacing_; }
  void set_spacing(Spacing s) { spacing_ = s; }
  Delimiter delimiter() const { return delim_; }
  const TokenStream& stream() const;

  Span span() const { return span_; }
  // Setting a group's span sets both delimiters too, as the compiler does.
  void set_span(Span s);
  // For a group: the spans of its opening and closing delimiter.
  Span span_open() const { return open_; }
  Span span_close() const { return close_; }

  // Identifier as it prints (`r#type`), punct character, literal text, or
  // the group with its delimiters.
  std::string to_string() const;

 private:
  // A group's trees, shared by the copies of the group. Counted without
  // atomics: every tree belongs to one call, and a call runs on one thread.
  struct SharedStream;

  TokenTree() = default;
  static void drop(SharedStream* stream) noexcept;
  // Frees a stream no group holds any more.
  static void release(SharedStream* stream) noexcept;
  // Takes every member but the stream from `other`.
  void copy_scalars(const TokenTree& other) noexcept;

  TokenKind kind_ = TokenKind::Ident;  // which of the four kinds
  Spacing spacing_ = Spacing::Alone;   // a punct's spacing
  Delimiter delim_ = Delimiter::None;  // a group's delimiter
  bool raw_ = false;                   // an identifier written `r#...`
  char ch_ = 0;                        // a punct's character
  Span span_, open_, close_;           // the whole tree, a group's delimiters
  std::string text_;                   // an identifier's or a literal's text
  SharedStream* stream_ = nullptr;     // a group's trees, never null in a group
};

class TokenStream {
 public:
  TokenStream() = default;
  // Compiled once, in tokens.cpp: each is a call per stream, not per token,
  // and inline they put a loop over the trees wherever a stream is dropped.
  TokenStream(const TokenStream& other);
  TokenStream(TokenStream&& other) noexcept = default;
  TokenStream& operator=(const TokenStream& other);
  TokenStream& operator=(TokenStream&& other) noexcept;
  ~TokenStream();

  void push(TokenTree tree) { trees_.push_back(std::move(tree)); }
  void append(const TokenStream& other);
  void append(TokenStream&& other);
  void reserve(size_t n) { trees_.reserve(n); }
  void clear() { trees_.clear(); }

  bool empty() const { return trees_.empty(); }
  size_t size() const { return trees_.size(); }
  const TokenTree& operator[](size_t i) const { return trees_[i]; }
  TokenTree& operator[](size_t i) { return trees_[i]; }
  const TokenTree& back() const { return trees_.back(); }
  TokenTree& back() { return trees_.back(); }
  auto begin() const { return trees_.begin(); }
  auto end() const { return trees_.end(); }
  auto begin() { return trees_.begin(); }
  auto end() { return trees_.end(); }

  // Span of the first and last tree; the call site for an empty stream.
  Span first_span() const { return trees_.empty() ? Span{} : trees_.front().span(); }
  Span last_span() const { return trees_.empty() ? Span{} : trees_.back().span(); }

  // Readable text: trees separated by a blank unless a punct is joint.
  std::string to_string() const;
  // The text with every blank removed (`crate::x`, `r#x`).
  std::string to_compact_string() const;

 private:
  Vec<TokenTree> trees_;
};

// A stream of just `tree`.
inline TokenStream single_tree(TokenTree tree) {
  TokenStream out;
  out.push(std::move(tree));
  return out;
}

struct TokenTree::SharedStream {
  TokenStream stream;
  size_t holders = 1;  // groups that hold it
};

inline const TokenStream& TokenTree::stream() const {
  return stream_->stream;
}

inline void TokenTree::drop(SharedStream* stream) noexcept {
  if (stream != nullptr && --stream->holders == 0) release(stream);
}

inline void TokenTree::copy_scalars(const TokenTree& other) noexcept {
  kind_ = other.kind_;
  spacing_ = other.spacing_;
  delim_ = other.delim_;
  raw_ = other.raw_;
  ch_ = other.ch_;
  span_ = other.span_;
  open_ = other.open_;
  close_ = other.close_;
}

inline TokenTree::TokenTree(const TokenTree& other) : text_(other.text_), stream_(other.stream_) {
  copy_scalars(other);
  if (stream_ != nullptr) ++stream_->holders;
}

inline TokenTree::TokenTree(TokenTree&& other) noexcept
    : text_(std::move(other.text_)), stream_(std::exchange(other.stream_, nullptr)) {
  copy_scalars(other);
}

// Both assignments finish with `other` before dropping the old stream, which
// may hold `other` (`tree = tree.stream()[0]`).
inline TokenTree& TokenTree::operator=(const TokenTree& other) {
  text_ = other.text_;
  copy_scalars(other);
  SharedStream* old = std::exchange(stream_, other.stream_);
  if (stream_ != nullptr) ++stream_->holders;
  drop(old);
  return *this;
}

inline TokenTree& TokenTree::operator=(TokenTree&& other) noexcept {
  text_ = std::move(other.text_);
  copy_scalars(other);
  drop(std::exchange(stream_, std::exchange(other.stream_, nullptr)));
  return *this;
}

}  // namespace korvo
