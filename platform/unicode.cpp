/*
 * Classifies code points, converts between them and UTF-8, and writes quoted debug text. The
 * property checks settle some low code points by comparison and search sorted range tables for the
 * others. For debug text, plain ASCII is copied directly, while other input is decoded and then
 * either re-encoded or escaped according to those properties. Nothing is kept between calls.
 */
#include "platform/unicode.h"

#include <algorithm>

#include "platform/unicode_tables.h"

namespace korvo {

namespace {

using unicode_tables::CodeRange;

bool in_table(const CodeRange* table, size_t count, char32_t c) {
  const CodeRange* end = table + count;
  // The first range whose last code point is not below c.
  const CodeRange* it =
      std::lower_bound(table, end, c, [](const CodeRange& r, char32_t v) { return r.last < v; });
  // Because the ranges are sorted and disjoint, only the range found can hold c. With ranges 10-20
  // and 30-40, 25 finds 30-40 and fails on its start, while 50 finds none.
  return it != end && it->first <= c;
}

bool ascii_alpha(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const char kHexDigits[] = "0123456789abcdef";

}  // namespace

bool is_xid_start(char32_t c) {
  if (c < 0x80) return ascii_alpha(c);
  return in_table(unicode_tables::kXidStart, unicode_tables::kXidStartCount, c);
}

bool is_xid_continue(char32_t c) {
  if (c < 0x80) return ascii_alpha(c) || (c >= '0' && c <= '9') || c == '_';
  return in_table(unicode_tables::kXidContinue, unicode_tables::kXidContinueCount, c);
}

bool is_pattern_white_space(char32_t c) {
  return in_table(unicode_tables::kPatternWhiteSpace, unicode_tables::kPatternWhiteSpaceCount, c);
}

bool is_grapheme_extend(char32_t c) {
  // Combining marks start at U+0300, so lower code points need no search.
  if (c < 0x300) return false;
  return in_table(unicode_tables::kGraphemeExtend, unicode_tables::kGraphemeExtendCount, c);
}

bool is_printable(char32_t c) {
  if (c < 0x7f) return c >= 0x20;
  return !in_table(unicode_tables::kNonPrintable, unicode_tables::kNonPrintableCount, c);
}

size_t decode_utf8(std::string_view text, size_t pos, char32_t* out, size_t* bad) {
  // Goes through unsigned char because a signed char would turn bytes from 0x80 up into huge
  // values.
  auto byte = [&](size_t i) -> unsigned { return static_cast<unsigned char>(text[i]); };
  unsigned b0 = byte(pos);
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  size_t need;
  unsigned lo = 0x80, hi = 0xbf;  // allowed range of the second byte
  char32_t cp;
  // Lead bytes 0xc0 and 0xc1 are left out because they could only encode values below 0x80, which
  // take one byte.
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    need = 1;
    cp = b0 & 0x1f;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    need = 2;
    cp = b0 & 0x0f;
    if (b0 == 0xe0) lo = 0xa0;  // overlong
    if (b0 == 0xed) hi = 0x9f;  // surrogates
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xf0) lo = 0x90;  // overlong
    if (b0 == 0xf4) hi = 0x8f;  // above U+10FFFF
  } else {
    if (bad) *bad = 1;
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    // Past the end a zero stands in, so a truncated sequence is never read beyond the text.
    unsigned b = pos + k < text.size() ? byte(pos + k) : 0;
    bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xbf);
    if (pos + k >= text.size() || !ok) {
      // Counts the lead and the continuation bytes accepted so far, leaving the offending byte to
      // be decoded afresh. For e2 82 41 the check fails at k = 2, so 2 is reported and 41 still
      // reads as `A`.
      if (bad) *bad = k;
      return 0;
    }
    // Each continuation byte adds six bits: c3 a9 starts as 3, then gives 0xc0 | 0x29 = 0xe9.
    cp = (cp << 6) | (b & 0x3f);
  }
  *out = cp;
  return need + 1;
}

size_t find_invalid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    size_t n = decode_utf8(text, i, &c);
    if (n == 0) return i;
    i += n;
  }
  return text.size();
}

// The value is not checked, so the result is valid UTF-8 only if c is no surrogate and at most
// U+10FFFF.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    // U+20AC becomes e2 82 ac: the top four bits, then two groups of six.
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

void append_debug_escaped(std::string& out, char32_t c, bool escape_single_quote) {
  switch (c) {
    case U'\0':
      out += "\\0";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\\':
      out += "\\\\";
      return;
    case U'"':
      out += "\\\"";
      return;
    case U'\'':
      out += escape_single_quote ? "\\'" : "'";
      return;
    default:
      break;
  }
  if (!is_grapheme_extend(c) && is_printable(c)) {
    append_utf8(out, c);
    return;
  }
  out += "\\u{";
  int shift = 20;
  while (shift > 0 && ((c >> shift) & 0xf) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += kHexDigits[(c >> shift) & 0xf];
  out += '}';
}

std::string debug_str(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    // These bytes would come out unchanged from the slower path too; the quote and backslash are
    // excluded because they need escaping.
    if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\') {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t c;
    size_t bad = 1;
    size_t n = decode_utf8(utf8, i, &c, &bad);
    if (n == 0) {
      c = 0xfffd;
      // Skipping the whole invalid sequence yields one U+FFFD for it and guarantees progress, as
      // bad is at least 1.
      n = bad;
    }
    append_debug_escaped(out, c);
    i += n;
  }
  out += '"';
  return out;
}

}  // namespace korvo
