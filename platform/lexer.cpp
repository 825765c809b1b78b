/*
 * Turns Rust source text into token trees in one forward pass. Lexer::run checks the UTF-8, skips
 * a byte order mark and a shebang line, then calls step, which picks a scanner by the next
 * characters. Literals are delimited and checked by literal_scan. The trees of all open groups
 * share one vector, and a stack of frames records where each group begins in it. Spans are either
 * new ranges in a SourceMap or one fixed span, depending on the overload of lex.
 */
#include "platform/lexer.h"

#include <cstddef>
#include <limits>
#include <string>

#include "platform/literal.h"
#include "platform/literal_scan.h"
#include "platform/optional.h"
#include "platform/unicode.h"

namespace korvo {

Span SourceMap::add(uint32_t begin, uint32_t end) {
  // Out of ids: the call site is the only span left to give.
  if (ranges_.size() >= std::numeric_limits<uint32_t>::max()) return Span::call_site();
  ranges_.emplace_back(begin, end);
  // The size after the insertion is the id, so the first range gets id 1 and 0 is left for spans
  // without a range.
  return Span{static_cast<uint32_t>(ranges_.size())};
}

std::pair<uint32_t, uint32_t> SourceMap::range(Span s) const {
  // Meaningful for spans of this map alone: an id carries no mark of its map, so a foreign one
  // that happens to be in range yields an unrelated range.
  if (s.id == 0 || s.id > ranges_.size()) return {0, 0};
  return ranges_[s.id - 1];
}

namespace {

using literal_scan::char_at;
using literal_scan::describe_char;
using literal_scan::ScanError;
using literal_scan::Scanned;

// The characters that make a proc_macro::Punct.
constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

bool is_punct_char(char c) {
  return kPunctChars.find(c) != std::string_view::npos;
}

bool is_ascii_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}

// Names that keep their meaning only unraw, so `r#self` is no identifier.
bool can_be_raw(std::string_view name) {
  return name != "_" && name != "self" && name != "super" && name != "crate" && name != "Self";
}

// Expects `(`, `[` or `{`; whatever is not one of the first two counts as a brace.
char closing_of(char open) {
  return open == '(' ? ')' : open == '[' ? ']' : '}';
}

Delimiter delimiter_of(char open) {
  return open == '(' ? Delimiter::Parenthesis : open == '[' ? Delimiter::Bracket : Delimiter::Brace;
}

// `//!` and `/*!` are inner doc comments; `///` and `/**` outer ones, except
// `////`, `/***` and `/**/`, which are plain.
enum class Doc { None, Outer, Inner };

// `comment` must be the index of a `/` that a `/` or `*` follows. Characters past the end read as
// NUL, so a bare `//` that ends the text is plain and a bare `///` is an empty outer comment.
Doc doc_kind(std::string_view src, size_t comment) {
  char kind = src[comment + 1];
  char c = comment + 2 < src.size() ? src[comment + 2] : '\0';
  char d = comment + 3 < src.size() ? src[comment + 3] : '\0';
  if (c == '!') return Doc::Inner;
  if (kind == '/') return c == '/' && d != '/' ? Doc::Outer : Doc::None;
  return c == '*' && d != '*' && d != '/' ? Doc::Outer : Doc::None;
}

// Past the end of the (nested) block comment at `pos`, or npos when it does
// not end.
size_t block_comment_end(std::string_view src, size_t pos) {
  size_t depth = 1;
  size_t i = pos + 2;
  while (true) {
    i = src.find_first_of("/*", i);
    if (i == std::string_view::npos || i + 1 >= src.size()) return std::string_view::npos;
    if (src[i] == '/' && src[i + 1] == '*') {
      ++depth;
      i += 2;
    } else if (src[i] == '*' && src[i + 1] == '/') {
      i += 2;
      if (--depth == 0) return i;
    } else {
      ++i;
    }
  }
}

// Unlike identifier_end, asks for no start character at `pos`: quote() has already read the first
// one, which may be a digit.
size_t continue_end(std::string_view src, size_t pos) {
  while (pos < src.size()) {
    size_t n;
    if (!is_ident_continue(char_at(src, pos, &n))) break;
    pos += n;
  }
  return pos;
}

// The compiler reads text with CR LF line ends as if they were LF.
std::string without_crlf(std::string_view text) {
  if (text.find('\r') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only when an LF follows; a lone CR is copied.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Serves one run, which moves the trees or the error out. Each scanner takes `pos` by reference
// and either returns true with `pos` moved past what it read, or returns false with err_ set. The
// loop in run() needs both: true without progress would repeat forever, and false without an error
// would read an empty err_.
class Lexer {
 public:
  Lexer(std::string_view src, SourceMap* map, Span fixed) : src_(src), map_(map), fixed_(fixed) {}

  Result<TokenStream> run() {
    size_t bad_at = find_invalid_utf8(src_);
    if (bad_at < src_.size()) {
      char32_t c;
      size_t bad = 1;
      decode_utf8(src_, bad_at, &c, &bad);
      return error(bad_at, bad_at + bad, "invalid UTF-8");
    }
    size_t pos = 0;
    // Positions still count from the start of the text, so the first token after the mark begins
    // at byte 3.
    if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // byte order mark
    pos = skip_shebang(pos);

    frames_.reserve(16);
    // The base frame stands for the top level and keeps depth() from going below zero. Its opener
    // is not compared with anything, because close() refuses depth 0 first.
    frames_.push_back(Frame{'\0', 0, 0});
    while (pos < src_.size()) {
      if (!step(pos)) return std::move(*err_);
    }
    if (frames_.size() > 1) {
      // The innermost open group is the one reported: for `( [` the error points at the `[`.
      const Frame& f = frames_.back();
      return error(f.open_pos, f.open_pos + 1, std::string("unclosed delimiter `") + f.open + "`");
    }
    return take_trees(0);
  }

 private:
  // An open group; its trees so far are trees_[first..].
  struct Frame {
    char open;
    size_t open_pos;
    size_t first;
  };

  // With a map each call registers a new range, even for bytes it has seen, so tokens that are to
  // share a span must reuse one result.
  Span span(size_t begin, size_t end) {
    if (!map_) return fixed_;
    // The casts lose nothing, because the overload of lex that passes a map refuses texts whose
    // size does not fit in 32 bits.
    return map_->add(static_cast<uint32_t>(begin), static_cast<uint32_t>(end));
  }

  SpannedError error(size_t begin, size_t end, std::string message) {
    return SpannedError(span(begin, end), std::move(message));
  }

  // The result is false in every case, so a scanner can record its error and stop in one `return
  // fail(...)`.
  bool fail(size_t begin, size_t end, std::string message) {
    err_.emplace(error(begin, end, std::move(message)));
    return false;
  }

  bool fail(const ScanError& e) { return fail(e.begin, e.end, e.message); }

  void emit(TokenTree t) { trees_.push_back(std::move(t)); }

  // Moves trees_[first..] into a stream of its own. Collecting every level
  // in one vector makes each group's stream a single exact allocation.
  TokenStream take_trees(size_t first) {
    TokenStream s;
    s.reserve(trees_.size() - first);
    for (size_t i = first; i < trees_.size(); ++i) s.push(std::move(trees_[i]));
    // Leaves the enclosing levels' trees at the end again. For `a (b c)` the vector holds a, b, c
    // and `first` is 1: b and c move out, a stays, and the finished group lands behind it.
    trees_.erase(trees_.begin() + static_cast<std::ptrdiff_t>(first), trees_.end());
    return s;
  }

  size_t depth() const { return frames_.size() - 1; }

  // A `#!` line at the start is no Rust unless `[` follows it (`#![attr]`).
  size_t skip_shebang(size_t pos) {
    if (src_.substr(pos, 2) != "#!") return pos;
    size_t i = pos + 2;
    while (i < src_.size()) {
      size_t n;
      char32_t c = char_at(src_, i, &n);
      if (c < 0x80 ? is_ascii_blank(static_cast<char>(c)) : is_pattern_white_space(c)) {
        i += n;
      } else if (c == '/' && i + 1 < src_.size() && (src_[i + 1] == '/' || src_[i + 1] == '*') &&
                 doc_kind(src_, i) == Doc::None) {
        size_t end = src_[i + 1] == '/' ? src_.find('\n', i) : block_comment_end(src_, i);
        // An unterminated comment takes the search to the end of the text, where no `[` can be
        // found.
        i = end == std::string_view::npos ? src_.size() : end;
      } else {
        break;
      }
    }
    if (i < src_.size() && src_[i] == '[') return pos;
    size_t line_end = src_.find('\n', pos);
    if (line_end == std::string_view::npos) return src_.size();
    // The line end, with its CR if there is one, is left for step to skip as blanks.
    if (line_end > pos + 2 && src_[line_end - 1] == '\r') --line_end;
    return line_end;
  }

  bool step(size_t& pos) {
    const char b = src_[pos];
    switch (b) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case '\v':
      case '\f':
        ++pos;
        return true;
      case '/':
        if (pos + 1 < src_.size() && src_[pos + 1] == '/') return line_comment(pos);
        if (pos + 1 < src_.size() && src_[pos + 1] == '*') return block_comment(pos);
        return punct(pos);
      case '(':
      case '[':
      case '{':
        return open(pos);
      case ')':
      case ']':
      case '}':
        return close(pos);
      case '"':
        return quoted(pos, pos, LiteralKind::Str);
      case '\'':
        return quote(pos);
      case 'r': {
        // `r#x` is a raw identifier and `r#"x"#` a raw string; the character after the `#`
        // decides. An `r` with neither `#` nor a quote behind it begins an ordinary name.
        char next = pos + 1 < src_.size() ? src_[pos + 1] : '\0';
        if (next == '#' && is_ident_start(char_at(src_, pos + 2))) return raw_ident(pos);
        if (next == '#' || next == '"') return raw(pos, pos + 1, LiteralKind::RawStr);
        return ident(pos);
      }
      case 'b':
      case 'c': {
        const bool byte = b == 'b';
        char next = pos + 1 < src_.size() ? src_[pos + 1] : '\0';
        // Tells `br"` and `br#` from names such as `break`.
        char after = pos + 2 < src_.size() ? src_[pos + 2] : '\0';
        if (next == '"')
          return quoted(pos, pos + 1, byte ? LiteralKind::ByteStr : LiteralKind::CStr);
        // There is no `c'x'` form, so that falls through to ident(), which refuses `c` as an
        // unknown prefix.
        if (next == '\'' && byte) return quoted(pos, pos + 1, LiteralKind::Byte);
        if (next == 'r' && (after == '"' || after == '#')) {
          return raw(pos, pos + 2, byte ? LiteralKind::RawByteStr : LiteralKind::RawCStr);
        }
        return ident(pos);
      }
      default:
        break;
    }
    if (b >= '0' && b <= '9') return number(pos);
    if (is_punct_char(b)) return punct(pos);
    size_t n;
    char32_t c = char_at(src_, pos, &n);
    if (is_ident_start(c)) return ident(pos);
    if (c >= 0x80 && is_pattern_white_space(c)) {
      pos += n;
      return true;
    }
    // Worded apart from the message below, which puts the character between backquotes.
    if (c == '`') return fail(pos, pos + 1, "unknown character '`'");
    return fail(pos, pos + n, "unknown character `" + describe_char(c) + "`");
  }

  // Joint when another punct follows with nothing between. A `'` there opens
  // a lifetime or a char, and `//` or `/*` a comment: none is a punct.
  Spacing spacing_before(size_t next) const {
    if (next >= src_.size() || !is_punct_char(src_[next]) || src_[next] == '\'') {
      return Spacing::Alone;
    }
    if (src_[next] == '/' && next + 1 < src_.size() &&
        (src_[next + 1] == '/' || src_[next + 1] == '*')) {
      return Spacing::Alone;
    }
    return Spacing::Joint;
  }

  bool punct(size_t& pos) {
    // `->` gives a Joint `-` and then `>`, while `- >` gives an Alone `-`.
    emit(TokenTree::punct(src_[pos], spacing_before(pos + 1), span(pos, pos + 1)));
    ++pos;
    return true;
  }

  bool ident(size_t& pos) {
    size_t end = literal_scan::identifier_end(src_, pos);
    char next = end < src_.size() ? src_[end] : '\0';
    // A name glued to `#` or a quote is a reserved prefix in the 2021 edition. step has already
    // taken the valid forms of `r`, `b` and `c`, so what is left, such as `foo"x"`, is an error.
    if (next == '#' || next == '"' || next == '\'') {
      return fail(pos, end, "prefix `" + std::string(src_.substr(pos, end - pos)) + "` is unknown");
    }
    emit(TokenTree::ident(src_.substr(pos, end - pos), span(pos, end)));
    pos = end;
    return true;
  }

  bool raw_ident(size_t& pos) {
    size_t end = literal_scan::identifier_end(src_, pos + 2);
    std::string_view name = src_.substr(pos + 2, end - pos - 2);
    if (!can_be_raw(name)) {
      return fail(pos, end, "`" + std::string(name) + "` cannot be a raw identifier");
    }
    // The name goes in without its `r#`, which the flag stands for, while the span covers both.
    emit(TokenTree::ident(name, span(pos, end), true));
    pos = end;
    return true;
  }

  // A `'`: a lifetime (`'a`, `'r#a`) or a char literal, told apart as the
  // compiler does.
  bool quote(size_t& pos) {
    size_t n1, n2;
    char32_t first = char_at(src_, pos + 1, &n1);
    char32_t second = char_at(src_, pos + 1 + n1, &n2);
    // The second character decides: `'a'` has its closing quote there and `'a` does not. A digit
    // is let through so that `'1a` gets the message about lifetimes and not one about an
    // unterminated literal.
    bool can_be_lifetime = second != '\'' && (is_ident_start(first) || is_digit(first));
    if (!can_be_lifetime) return quoted(pos, pos, LiteralKind::Char);

    size_t name_begin = pos + 1;
    bool raw = false;
    size_t end;
    if (first == 'r' && second == '#' && is_ident_start(char_at(src_, pos + 3))) {
      raw = true;
      name_begin = pos + 3;
      end = literal_scan::identifier_end(src_, name_begin);
    } else {
      end = continue_end(src_, pos + 1 + n1);
    }
    const char next = end < src_.size() ? src_[end] : '\0';
    // Comes before the digit check, so `'12'` is reported as a char literal that is too long and
    // not as a bad lifetime.
    if (next == '\'') {
      // `'ab'`: a char literal with at least two characters in it.
      return fail(pos, end + 1, "character literal may only contain one codepoint");
    }
    std::string_view name = src_.substr(name_begin, end - name_begin);
    if (raw && !can_be_raw(name)) {
      return fail(pos, end, "`" + std::string(name) + "` cannot be a raw lifetime");
    }
    if (!raw && is_digit(first)) return fail(pos, end, "lifetimes cannot start with a number");
    if (!raw && next == '#') {
      return fail(pos, end, "prefix `" + std::string(src_.substr(pos, end - pos)) + "` is unknown");
    }
    // A lifetime is two trees, a Joint `'` and an identifier. The identifier's span takes in a raw
    // prefix: `'r#a` at the start of a text gives 0..1 and 1..4.
    emit(TokenTree::punct('\'', Spacing::Joint, span(pos, pos + 1)));
    emit(TokenTree::ident(name, span(raw ? pos + 1 : name_begin, end), raw));
    pos = end;
    return true;
  }

  bool literal(const Scanned& lit, size_t& pos) {
    const size_t begin = pos;
    // The text may come out shorter than its span, which still measures the source bytes with
    // their CRs.
    emit(TokenTree::literal(without_crlf(src_.substr(begin, lit.end - begin)),
                            span(begin, lit.end)));
    pos = lit.end;
    return true;
  }

  // `pos` is the start of the token and `quote_pos` its opening quote; in `b"x"` they are one
  // apart.
  bool quoted(size_t& pos, size_t quote_pos, LiteralKind kind) {
    Scanned lit;
    ScanError e;
    if (!literal_scan::scan_quoted(src_, pos, quote_pos, kind, lit, e)) return fail(e);
    return literal(lit, pos);
  }

  // `hashes` is the index right after the `r`, where the `#`s or the quote begin.
  bool raw(size_t& pos, size_t hashes, LiteralKind kind) {
    Scanned lit;
    ScanError e;
    if (!literal_scan::scan_raw(src_, pos, hashes, kind, lit, e)) return fail(e);
    return literal(lit, pos);
  }

  bool number(size_t& pos) {
    Scanned lit;
    ScanError e;
    if (!literal_scan::scan_number(src_, pos, lit, e)) return fail(e);
    return literal(lit, pos);
  }

  bool line_comment(size_t& pos) {
    size_t end = src_.find('\n', pos);
    if (end == std::string_view::npos) end = src_.size();
    Doc doc = doc_kind(src_, pos);
    if (doc != Doc::None && !doc_comment(pos, end, pos + 3, end, doc)) return false;
    pos = end;
    return true;
  }

  bool block_comment(size_t& pos) {
    size_t end = block_comment_end(src_, pos);
    if (end == std::string_view::npos) return fail(pos, src_.size(), "unterminated block comment");
    Doc doc = doc_kind(src_, pos);
    if (doc != Doc::None && !doc_comment(pos, end, pos + 3, end - 2, doc)) return false;
    pos = end;
    return true;
  }

  // `#[doc = "text"]`, or `#![doc = "text"]` for an inner comment, all at the
  // comment's span, as the compiler hands doc comments to macros.
  bool doc_comment(size_t begin, size_t end, size_t text_begin, size_t text_end, Doc doc) {
    // The bracket group made below is a level of its own, so a doc comment is held to the same
    // limit as an opening delimiter.
    if (depth() >= kMaxNestingDepth) return too_deep(begin);
    std::string text;
    text.reserve(text_end - text_begin + 2);
    text += '"';
    for (size_t i = text_begin; i < text_end;) {
      size_t n;
      char32_t c = char_at(src_, i, &n);
      if (c == '\r') {
        // Looks in src_ and not just up to text_end: the LF that ends a line comment lies at
        // text_end, outside the text. The CR before an LF is dropped.
        if (i + 1 >= src_.size() || src_[i + 1] != '\n') {
          return fail(i, i + 1, "bare CR not allowed in doc comment");
        }
      } else {
        append_debug_escaped(text, c, true);
      }
      i += n;
    }
    text += '"';
    // Taken once and shared, so the whole attribute adds a single range to the map.
    Span s = span(begin, end);
    emit(TokenTree::punct('#', Spacing::Alone, s));
    if (doc == Doc::Inner) emit(TokenTree::punct('!', Spacing::Alone, s));
    TokenStream body;
    body.reserve(3);
    body.push(TokenTree::ident("doc", s));
    body.push(TokenTree::punct('=', Spacing::Alone, s));
    body.push(TokenTree::literal(text, s));
    emit(TokenTree::group(Delimiter::Bracket, std::move(body), s, s, s));
    return true;
  }

  bool too_deep(size_t pos) {
    return fail(pos, pos + 1,
                "delimiters nested more than " + std::to_string(kMaxNestingDepth) + " deep");
  }

  bool open(size_t& pos) {
    if (depth() >= kMaxNestingDepth) return too_deep(pos);
    // The group's own trees will begin at the present end of trees_.
    frames_.push_back(Frame{src_[pos], pos, trees_.size()});
    ++pos;
    return true;
  }

  bool close(size_t& pos) {
    const char c = src_[pos];
    if (depth() == 0) {
      return fail(pos, pos + 1, std::string("unexpected closing delimiter `") + c + "`");
    }
    // Refers into frames_, so everything needed from it must be read before pop_back.
    Frame& f = frames_.back();
    if (closing_of(f.open) != c) {
      SpannedError e = error(pos, pos + 1, std::string("mismatched closing delimiter `") + c + "`");
      // The error names both ends, since either delimiter may be the mistaken one.
      e.absorb(
          error(f.open_pos, f.open_pos + 1, std::string("unclosed delimiter `") + f.open + "`"));
      err_.emplace(std::move(e));
      return false;
    }
    // The order of these calls fixes the ids: a text of just `()` in an empty map gives 1 for the
    // group, 2 for `(` and 3 for `)`.
    Span whole = span(f.open_pos, pos + 1);
    Span open_span = span(f.open_pos, f.open_pos + 1);
    Span close_span = span(pos, pos + 1);
    // The contents must leave trees_ before the group is emitted, or the group would be pushed
    // behind its own contents.
    TokenStream stream = take_trees(f.first);
    Delimiter d = delimiter_of(f.open);
    frames_.pop_back();
    emit(TokenTree::group(d, std::move(stream), whole, open_span, close_span));
    ++pos;
    return true;
  }

  std::string_view src_;
  // Null when every token gets fixed_.
  SourceMap* map_;
  Span fixed_;
  Vec<Frame> frames_;
  // Finished trees of all open levels, outermost first; Frame::first marks where each level
  // begins.
  Vec<TokenTree> trees_;
  Optional<SpannedError> err_;
};

}  // namespace

Result<TokenStream> lex(std::string_view source, Span span) {
  return Lexer(source, nullptr, span).run();
}

Result<TokenStream> lex(std::string_view source, SourceMap& map) {
  // Spans hold 32-bit offsets. The other overload stores no offsets and so needs no such limit.
  if (source.size() > std::numeric_limits<uint32_t>::max()) {
    return SpannedError(Span::call_site(), "source text too long");
  }
  // Guesses one span for every four bytes, on top of those already in the map; the guess affects
  // only allocation.
  map.reserve(map.size() + source.size() / 4);
  return Lexer(source, &map, Span{}).run();
}

}  // namespace korvo
