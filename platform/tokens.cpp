/*
 * Builds the four kinds of token tree, joins streams, and turns both into text. Each factory sets
 * only the fields its kind uses and leaves the others at their defaults. A group's trees move into
 * a heap block that copies of the group share, and the block is freed when its last holder goes.
 * Printing runs through two mutually recursive writers that append to one string.
 */
#include "platform/tokens.h"

#include <iterator>

namespace korvo {

TokenTree TokenTree::ident(std::string_view text, Span span, bool raw) {
  TokenTree t;
  t.kind_ = TokenKind::Ident;
  t.text_ = text;
  t.span_ = span;
  t.raw_ = raw;
  return t;
}

TokenTree TokenTree::punct(char ch, Spacing spacing, Span span) {
  TokenTree t;
  t.kind_ = TokenKind::Punct;
  t.ch_ = ch;
  t.spacing_ = spacing;
  t.span_ = span;
  return t;
}

TokenTree TokenTree::literal(std::string_view text, Span span) {
  TokenTree t;
  t.kind_ = TokenKind::Literal;
  t.text_ = text;
  t.span_ = span;
  return t;
}

TokenTree TokenTree::group(Delimiter delimiter, TokenStream stream, Span span) {
  return group(delimiter, std::move(stream), span, span, span);
}

TokenTree TokenTree::group(Delimiter delimiter, TokenStream stream, Span span, Span open,
                           Span close) {
  TokenTree t;
  t.kind_ = TokenKind::Group;
  t.delim_ = delimiter;
  // The block starts with one holder, which is this tree; copies raise the count and drop lowers
  // it.
  t.stream_ = new SharedStream{std::move(stream)};
  t.span_ = span;
  t.open_ = open;
  t.close_ = close;
  return t;
}

// Reached from drop once the count is zero. Deleting the block destroys its trees, which in turn
// drops any groups nested inside.
void TokenTree::release(SharedStream* stream) noexcept {
  delete stream;
}

// Trees inside a group keep their own spans, since copies of the group may share them.
void TokenTree::set_span(Span s) {
  span_ = s;
  open_ = s;
  close_ = s;
}

TokenStream::TokenStream(const TokenStream& other) = default;
TokenStream& TokenStream::operator=(const TokenStream& other) = default;
TokenStream& TokenStream::operator=(TokenStream&& other) noexcept = default;
TokenStream::~TokenStream() = default;

void TokenStream::append(const TokenStream& other) {
  trees_.insert(trees_.end(), other.trees_.begin(), other.trees_.end());
}

void TokenStream::append(TokenStream&& other) {
  // An empty target takes over the whole buffer, so no tree is moved singly.
  if (trees_.empty()) {
    trees_ = std::move(other.trees_);
    return;
  }
  // Afterwards `other` still has its old size, but its groups have lost their streams, so it must
  // not be read before being cleared or reassigned.
  trees_.insert(trees_.end(), std::make_move_iterator(other.trees_.begin()),
                std::make_move_iterator(other.trees_.end()));
}

namespace {

void write_tree(std::string& out, const TokenTree& t, bool blanks);

void write_stream(std::string& out, const TokenStream& s, bool blanks) {
  for (size_t i = 0; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    write_tree(out, t, blanks);
    bool glue = t.is_punct() && t.spacing() == Spacing::Joint;
    // No blank follows the last tree, so a group prints as `(a b)`. With a joint first colon, `a`,
    // `:`, `:`, `b` prints as `a :: b`.
    if (blanks && !glue && i + 1 < s.size()) out += ' ';
  }
}

void write_tree(std::string& out, const TokenTree& t, bool blanks) {
  switch (t.kind()) {
    case TokenKind::Ident:
      if (t.raw()) out += "r#";
      out += t.text();
      break;
    case TokenKind::Punct:
      out += t.ch();
      break;
    case TokenKind::Literal:
      out += t.text();
      break;
    case TokenKind::Group: {
      const char* open = "";
      const char* close = "";
      switch (t.delimiter()) {
        case Delimiter::Parenthesis:
          open = "(";
          close = ")";
          break;
        case Delimiter::Brace:
          open = "{";
          close = "}";
          break;
        case Delimiter::Bracket:
          open = "[";
          close = "]";
          break;
        // Without a delimiter only the inner trees show, so the group's bounds are lost in the
        // text.
        case Delimiter::None:
          break;
      }
      out += open;
      write_stream(out, t.stream(), blanks);
      out += close;
      break;
    }
  }
}

}  // namespace

std::string TokenTree::to_string() const {
  std::string out;
  write_tree(out, *this, true);
  return out;
}

std::string TokenStream::to_string() const {
  std::string out;
  write_stream(out, *this, true);
  return out;
}

std::string TokenStream::to_compact_string() const {
  std::string out;
  write_stream(out, *this, false);
  return out;
}

}  // namespace korvo
