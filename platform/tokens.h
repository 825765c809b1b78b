// Token trees as the compiler hands them over and takes them back.
//
// A Span is an opaque id: 0 is the call site, every other id names a span the
// bridge was given. The core never invents spans; it only copies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  static TokenTree group(Delimiter delimiter, std::shared_ptr<const TokenStream> stream, Span span,
                         Span open, Span close);
  // Copies and moves stay inline: every token of the output passes through
  // them, and calls there slow expansion by several percent.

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
  const std::shared_ptr<const TokenStream>& shared_stream() const { return stream_; }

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
  TokenTree() = default;

  TokenKind kind_ = TokenKind::Ident;
  Spacing spacing_ = Spacing::Alone;
  Delimiter delim_ = Delimiter::None;
  bool raw_ = false;
  char ch_ = 0;
  Span span_, open_, close_;
  std::string text_;
  std::shared_ptr<const TokenStream> stream_;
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
  std::vector<TokenTree> trees_;
};

// A stream of just `tree`.
inline TokenStream single_tree(TokenTree tree) {
  TokenStream out;
  out.push(std::move(tree));
  return out;
}

inline const TokenStream& TokenTree::stream() const {
  return *stream_;
}

}  // namespace korvo
