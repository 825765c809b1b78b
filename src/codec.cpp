/*
 * Converts between token streams and the tagged byte layout, record by record. Decoding reads
 * through a Reader, which checks the remaining length before it advances, and keeps open groups on
 * an explicit stack, so it does not recurse. Encoding appends to the caller's string and recurses
 * into groups. A broken layout ends in an internal error, while too much nesting is returned as an
 * error with a span.
 */
#include "src/codec.h"

#include <cstring>

#include "platform/internal_error.h"
#include "platform/vec.h"
#include "src/abi.h"

namespace korvo {

namespace {

// A cursor over borrowed bytes. pos_ never passes the end, and text() returns views into the same
// buffer, which must outlive them.
class Reader {
 public:
  Reader(std::string_view bytes, uint32_t span_count) : bytes_(bytes), span_count_(span_count) {}

  bool done() const { return pos_ == bytes_.size(); }

  uint8_t u8() {
    need(1);
    return static_cast<uint8_t>(bytes_[pos_++]);
  }

  uint32_t u32() {
    need(4);
    uint32_t v = 0;
    // The cast to uint8_t keeps a signed char from spreading its sign bit. Bytes 01 02 00 00 give
    // 1 + 2 * 256 = 513.
    for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(bytes_[pos_ + i])} << (8 * i);
    pos_ += 4;
    return v;
  }

  Span span() {
    uint32_t id = u32();
    // Ids count from 1 and 0 is the call site, so with a span_count of 3 the ids 0 to 3 pass and 4
    // fails.
    if (id > span_count_) malformed();
    return Span{id};
  }

  std::string_view text() {
    uint32_t len = u32();
    need(len);
    std::string_view t = bytes_.substr(pos_, len);
    pos_ += len;
    return t;
  }

  [[noreturn]] static void malformed() { internal_error("malformed token stream from the bridge"); }

 private:
  void need(size_t n) const {
    // Subtracting cannot wrap, as pos_ is at most the size; adding n to pos_ could overflow where
    // size_t is 32 bits wide.
    if (bytes_.size() - pos_ < n) malformed();
  }

  std::string_view bytes_;
  uint32_t span_count_;
  size_t pos_ = 0;
};

struct OpenGroup {
  Delimiter delimiter;
  Span span, open, close;
  TokenStream stream;
};

void put_u32(std::string& out, uint32_t v) {
  char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
               static_cast<char>(v >> 24)};
  out.append(b, 4);
}

void put_text(std::string& out, const std::string& text) {
  put_u32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

}  // namespace

Result<TokenStream> decode_tokens(std::string_view bytes, uint32_t span_count) {
  Reader r(bytes, span_count);
  // Groups still open, innermost last; the bottom entry is the whole input.
  Vec<OpenGroup> stack(1);
  while (!r.done()) {
    // This reference points into the stack, so it must not be used once a case has pushed or
    // popped an entry.
    TokenStream& top = stack.back().stream;
    switch (r.u8()) {
      case KORVO_TAG_IDENT: {
        uint8_t flags = r.u8();
        Span span = r.span();
        std::string_view text = r.text();
        if (text.empty() || flags > 1) Reader::malformed();
        top.push(TokenTree::ident(text, span, flags == 1));
        break;
      }
      case KORVO_TAG_PUNCT: {
        char ch = static_cast<char>(r.u8());
        uint8_t spacing = r.u8();
        // strchr also finds the terminating null, so a zero byte has to be refused separately.
        if (spacing > 1 || std::strchr("=<>!~+-*/%^&|@.,;:#$?'", ch) == nullptr || ch == 0) {
          Reader::malformed();
        }
        top.push(TokenTree::punct(ch, spacing ? Spacing::Joint : Spacing::Alone, r.span()));
        break;
      }
      case KORVO_TAG_LITERAL: {
        Span span = r.span();
        std::string_view text = r.text();
        if (text.empty()) Reader::malformed();
        top.push(TokenTree::literal(text, span));
        break;
      }
      case KORVO_TAG_OPEN: {
        uint8_t d = r.u8();
        if (d > 3) Reader::malformed();
        OpenGroup g{static_cast<Delimiter>(d), r.span(), {}, {}, {}};
        g.open = r.span();
        g.close = r.span();
        // The bottom entry is no group, so up to kMaxNestingDepth groups may be open at once. With
        // a limit of 2, the third nested group is refused.
        if (stack.size() > kMaxNestingDepth) {
          return SpannedError(g.span, "the item is nested too deeply to be derived");
        }
        stack.push_back(std::move(g));
        break;
      }
      case KORVO_TAG_CLOSE: {
        if (stack.size() < 2) Reader::malformed();
        // The group leaves the stack first, so that back() is then its parent, which receives the
        // finished tree.
        OpenGroup g = std::move(stack.back());
        stack.pop_back();
        stack.back().stream.push(
            TokenTree::group(g.delimiter, std::move(g.stream), g.span, g.open, g.close));
        break;
      }
      default:
        Reader::malformed();
    }
  }
  // More than one entry means that the input ended inside a group.
  if (stack.size() != 1) Reader::malformed();
  return std::move(stack.front().stream);
}

void encode_tokens(const TokenStream& tokens, std::string& out) {
  for (const TokenTree& t : tokens) {
    switch (t.kind()) {
      case TokenKind::Ident:
        out += static_cast<char>(KORVO_TAG_IDENT);
        out += static_cast<char>(t.raw() ? 1 : 0);
        put_u32(out, t.span().id);
        put_text(out, t.text());
        break;
      case TokenKind::Punct:
        out += static_cast<char>(KORVO_TAG_PUNCT);
        out += t.ch();
        out += static_cast<char>(t.spacing() == Spacing::Joint ? 1 : 0);
        put_u32(out, t.span().id);
        break;
      case TokenKind::Literal:
        out += static_cast<char>(KORVO_TAG_LITERAL);
        put_u32(out, t.span().id);
        put_text(out, t.text());
        break;
      case TokenKind::Group:
        out += static_cast<char>(KORVO_TAG_OPEN);
        // The enumerator's number goes out as it is and decoding casts it back, so Delimiter must
        // keep the numbering of the layout.
        out += static_cast<char>(t.delimiter());
        put_u32(out, t.span().id);
        put_u32(out, t.span_open().id);
        put_u32(out, t.span_close().id);
        encode_tokens(t.stream(), out);
        out += static_cast<char>(KORVO_TAG_CLOSE);
        break;
    }
  }
}

}  // namespace korvo
