/*
 * Writes literals from values, and reads literal text back by the rules of the Rust tokenizer. The
 * scan functions find the body, closing delimiter and suffix of a literal and record them as
 * offsets in a Scanned; decode_body then checks the body and, if asked, appends its value.
 * scan_quoted and scan_raw call it without a value, so their success means that the body is valid
 * too. analyze_literal picks a scanner by the first characters, requires the literal to fill the
 * text, and decodes again for the value. Failures return false with a byte range and message in
 * ScanError.
 */
#include "platform/literal.h"

#include "platform/literal_scan.h"
#include "platform/unicode.h"

namespace korvo {

namespace {

const char kHex[] = "0123456789abcdef";

// Escapes what cannot stand bare inside a quoted literal; the rest of the
// text is kept as is, so the literal's value is exactly the input.
void append_escaped(std::string& out, std::string_view text, bool bytes) {
  // Unsigned, so that bytes from 0x80 up compare as large and give valid indexes into kHex.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        // Rust has no octal escapes, so a digit that follows `\0` in the output remains a
        // character of its own.
        out += "\\0";
        break;
      default:
        // In a string the bytes of non-ASCII characters pass through, because `\x80` and above are
        // not allowed there. A byte string is the reverse: it takes no bare non-ASCII, so 0xff is
        // written `\xff`.
        if (c < 0x20 || c == 0x7f || (bytes && c >= 0x80)) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

}  // namespace

// `value` must be valid UTF-8, since bytes from 0x80 up are copied unchecked.
std::string string_literal_text(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  append_escaped(out, value, false);
  out += '"';
  return out;
}

// Takes arbitrary bytes; the result is pure ASCII.
std::string byte_string_literal_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 3);
  out += "b\"";
  append_escaped(out, bytes, true);
  out += '"';
  return out;
}

// The suffix is appended unchecked: 7 with `u8` gives `7u8`, and an empty suffix gives a bare `7`.
std::string integer_literal_text(uint64_t value, std::string_view suffix) {
  std::string out = std::to_string(value);
  out += suffix;
  return out;
}

}  // namespace korvo

namespace korvo::literal_scan {

namespace {

// The range is in byte offsets of the whole source, `end` exclusive. The result is false so that
// callers can return it directly.
bool fail(ScanError& err, size_t begin, size_t end, std::string message) {
  err.begin = begin;
  err.end = end;
  err.message = std::move(message);
  return false;
}

bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}

int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// `_` is passed over but is no digit, so `0x_` leaves `any` false. Without `hex` all of 0 to 9 are
// taken whatever the base, which keeps `0b12` one literal that scan_number can then refuse.
size_t eat_digits(std::string_view src, size_t pos, bool hex, bool* any) {
  *any = false;
  while (pos < src.size()) {
    char c = src[pos];
    if (c == '_') {
      ++pos;
    } else if (is_digit(static_cast<unsigned char>(c)) ||
               (hex && hex_value(static_cast<unsigned char>(c)) >= 0)) {
      *any = true;
      ++pos;
    } else {
      break;
    }
  }
  return pos;
}

// The end reads as NUL, which matches none of the characters scan_number looks for.
char byte_at(std::string_view src, size_t pos) {
  return pos < src.size() ? src[pos] : '\0';
}

// What a quoted or raw literal allows, as the compiler's unescaping does.
struct Mode {
  bool unicode_chars;    // non-ASCII characters
  bool unicode_escapes;  // `\u{..}`
  bool high_bytes;       // `\x80` and above
  bool nul;              // NUL characters
  bool single;           // exactly one character (char and byte literals)
  // No escapes; the body goes to decode_raw.
  bool raw;
  const char* noun;
};

Mode mode_of(LiteralKind kind) {
  switch (kind) {
    case LiteralKind::Str:
      return {true, true, false, true, false, false, "string"};
    case LiteralKind::RawStr:
      return {true, true, false, true, false, true, "raw string"};
    case LiteralKind::ByteStr:
      return {false, false, true, true, false, false, "byte string"};
    case LiteralKind::RawByteStr:
      return {false, false, true, true, false, true, "raw byte string"};
    case LiteralKind::CStr:
      return {true, true, true, false, false, false, "C string"};
    case LiteralKind::RawCStr:
      return {true, true, true, false, false, true, "raw C string"};
    case LiteralKind::Char:
      return {true, true, false, true, true, false, "character"};
    case LiteralKind::Byte:
      return {false, false, true, true, true, false, "byte"};
    case LiteralKind::Integer:
    case LiteralKind::Float:
      break;
  }
  // Numbers have no body to unescape. analyze_literal takes their digits as written and does not
  // come here.
  return {true, true, true, true, false, true, "number"};
}

const char kNulInCStr[] = "null characters in C string literals are not supported";

// `value` may be null, and then the body is only checked.
bool decode_raw(std::string_view src, const Scanned& lit, const Mode& mode, std::string* value,
                ScanError& err) {
  size_t i = lit.body_begin;
  const size_t e = lit.body_end;
  while (i < e) {
    unsigned char b = static_cast<unsigned char>(src[i]);
    if (b == '\r') {
      // CR LF counts as one LF. The look-ahead stops at the body's end, so a CR right before the
      // closing quote is a bare one.
      if (i + 1 < e && src[i + 1] == '\n') {
        if (value) *value += '\n';
        i += 2;
        continue;
      }
      return fail(err, i, i + 1, "bare CR not allowed in raw string");
    }
    if (b == 0 && !mode.nul) return fail(err, i, i + 1, kNulInCStr);
    if (b >= 0x80) {
      char32_t c;
      size_t bad = 1;
      // Cut at the body's end, so that a truncated sequence cannot draw on bytes behind it.
      size_t n = decode_utf8(src.substr(0, e), i, &c, &bad);
      if (n == 0) return fail(err, i, i + bad, "invalid UTF-8 in literal");
      if (!mode.unicode_chars) {
        return fail(err, i, i + n, std::string("non-ASCII character in ") + mode.noun + " literal");
      }
      if (value) value->append(src.substr(i, n));
      i += n;
      continue;
    }
    if (value) *value += static_cast<char>(b);
    ++i;
  }
  return true;
}

}  // namespace

// The length is 0 only at the end. A bad byte reads as U+FFFD with length 1, so a loop that adds
// the length moves on at every step before the end.
char32_t char_at(std::string_view src, size_t pos, size_t* len) {
  if (pos >= src.size()) {
    if (len) *len = 0;
    return kEof;
  }
  char32_t c;
  size_t n = decode_utf8(src, pos, &c);
  if (n == 0) {
    c = 0xfffd;
    n = 1;
  }
  if (len) *len = n;
  return c;
}

std::string describe_char(char32_t c) {
  std::string out;
  if (c == kEof) return "end of input";
  append_debug_escaped(out, c);
  return out;
}

// Gives back `pos` itself when no identifier starts there, which is how a literal without a suffix
// gets an empty one.
size_t identifier_end(std::string_view src, size_t pos) {
  size_t n;
  if (!is_ident_start(char_at(src, pos, &n))) return pos;
  pos += n;
  while (pos < src.size()) {
    unsigned char b = static_cast<unsigned char>(src[pos]);
    // ASCII is tested without decoding.
    if (b < 0x80) {
      if (!is_xid_continue(b)) break;
      ++pos;
      continue;
    }
    char32_t c = char_at(src, pos, &n);
    if (!is_ident_continue(c)) break;
    pos += n;
  }
  return pos;
}

// `src[pos]` must be a digit. The scan first takes everything that belongs to the number and then
// judges it, so that an error covers the whole run of digits.
bool scan_number(std::string_view src, size_t pos, Scanned& out, ScanError& err) {
  const size_t begin = pos;
  int base = 10;
  bool empty_int = false;
  size_t i = pos + 1;
  bool any;
  if (src[pos] == '0') {
    char c = byte_at(src, i);
    if (c == 'b' || c == 'o' || c == 'x') {
      base = c == 'b' ? 2 : c == 'o' ? 8 : 16;
      i = eat_digits(src, i + 1, base == 16, &any);
      empty_int = !any;
    } else if (is_digit(static_cast<unsigned char>(c)) || c == '_') {
      // A leading zero does not change the base: `017` is decimal.
      i = eat_digits(src, i, false, &any);
    }
  } else {
    i = eat_digits(src, i, false, &any);
  }

  bool is_float = false;
  bool empty_exponent = false;
  // `0x` without digits is an error already, so no fraction or exponent is looked for.
  if (!empty_int) {
    char c = byte_at(src, i);
    if (c == '.' && i < src.size()) {
      // `1..2` and `1.foo` stay an integer followed by `.`.
      char32_t next = char_at(src, i + 1);
      if (next != '.' && !is_ident_start(next)) {
        is_float = true;
        ++i;
        // An exponent after a dot needs a digit between them. `1.e3` does not get this far: the
        // `e` can start a name, so the number is `1`.
        if (is_digit(static_cast<unsigned char>(byte_at(src, i))) && i < src.size()) {
          i = eat_digits(src, i, false, &any);
          char e = byte_at(src, i);
          if (e == 'e' || e == 'E') {
            ++i;
            if (byte_at(src, i) == '+' || byte_at(src, i) == '-') ++i;
            i = eat_digits(src, i, false, &any);
            // `_` alone does not count, so `1.5e_` has an empty exponent.
            empty_exponent = !any;
          }
        }
      }
    } else if ((c == 'e' || c == 'E') && base != 16) {
      is_float = true;
      ++i;
      if (byte_at(src, i) == '+' || byte_at(src, i) == '-') ++i;
      i = eat_digits(src, i, false, &any);
      empty_exponent = !any;
    }
  }

  const size_t digits_end = i;
  // For `1_000u32` digits_end is 5 and end is 8, which leaves `u32` as the suffix.
  const size_t end = identifier_end(src, i);
  if (empty_int) return fail(err, begin, digits_end, "no valid digits found for number");
  if (is_float) {
    if (empty_exponent) {
      return fail(err, begin, digits_end, "expected at least one digit in exponent");
    }
    if (base != 10) {
      const char* name = base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal";
      return fail(err, begin, digits_end, std::string(name) + " float literal is not supported");
    }
  } else if (base == 2 || base == 8) {
    // Catches the decimal digits that eat_digits let through. The first two characters are the
    // base prefix; in `0b102` the error falls on index 4, the `2`.
    for (size_t k = begin + 2; k < digits_end; ++k) {
      char d = src[k];
      if (d != '_' && d - '0' >= base) {
        return fail(err, k, k + 1, "invalid digit for a base " + std::to_string(base) + " literal");
      }
    }
  }
  // A number has no closing delimiter, so its body ends where the suffix begins. The body includes
  // a base prefix.
  out = Scanned{is_float ? LiteralKind::Float : LiteralKind::Integer, begin, digits_end, digits_end,
                end};
  return true;
}

bool scan_quoted(std::string_view src, size_t begin, size_t quote, LiteralKind kind, Scanned& out,
                 ScanError& err) {
  const bool single = kind == LiteralKind::Char || kind == LiteralKind::Byte;
  size_t i = quote + 1;
  bool terminated = false;
  if (single) {
    // As the compiler: a one-character literal first, then a scan that gives
    // up at a `/` or a line end so that an error does not swallow the rest.
    size_t n1, n2;
    char32_t first = char_at(src, i, &n1);
    char32_t second = char_at(src, i + n1, &n2);
    // `'''` is accepted here so that decode_body can say that the quote must be escaped. A
    // backslash is not, since in `'\''` the quote after it is content and not the end.
    if (second == '\'' && first != '\\' && first != kEof) {
      i += n1 + n2;
      terminated = true;
    } else {
      while (true) {
        size_t n;
        char32_t c = char_at(src, i, &n);
        if (c == '\'') {
          ++i;
          terminated = true;
          break;
        }
        if (c == '/' || c == kEof) break;
        // Gives up at a line end unless the closing quote follows at once; that literal is left
        // for decode_body to refuse.
        if (c == '\n' && char_at(src, i + 1) != '\'') break;
        i += n;
        // Steps over the escaped character too, so that `\'` does not close the literal.
        if (c == '\\' && i < src.size()) i += char_at(src, i, &n) == kEof ? 0 : n;
      }
    }
    if (!terminated) {
      return fail(err, begin, i,
                  kind == LiteralKind::Char ? "unterminated character literal"
                                            : "unterminated byte literal");
    }
  } else {
    while (i < src.size()) {
      size_t next = src.find_first_of("\"\\", i);
      if (next == std::string_view::npos) break;
      if (src[next] == '"') {
        i = next + 1;
        terminated = true;
        break;
      }
      i = next + 1;
      // Only these two escapes matter for finding the end. In `"a\\"` the second backslash is
      // skipped and the quote closes; without that the quote would pass for an escaped one. Other
      // escapes are left to decode_body.
      if (i < src.size() && (src[i] == '\\' || src[i] == '"')) ++i;
    }
    if (!terminated) {
      const char* what = kind == LiteralKind::ByteStr ? "unterminated byte string literal"
                         : kind == LiteralKind::CStr  ? "unterminated C string literal"
                                                      : "unterminated string literal";
      return fail(err, begin, src.size(), what);
    }
  }
  // `i` is just past the closing quote. For `b"hi"u` the body is 2..4, the suffix starts at 5 and
  // the literal ends at 6.
  out = Scanned{kind, quote + 1, i - 1, i, identifier_end(src, i)};
  return decode_body(src, out, nullptr, err);
}

bool scan_raw(std::string_view src, size_t begin, size_t hashes, LiteralKind kind, Scanned& out,
              ScanError& err) {
  // `hashes` may already be at the quote, as in `r"x"`; n_hashes is then 0 and the next quote
  // closes the string.
  size_t i = hashes;
  while (i < src.size() && src[i] == '#') ++i;
  const size_t n_hashes = i - hashes;
  if (n_hashes > 255) {
    return fail(err, begin, i,
                "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, "
                "but found " +
                    std::to_string(n_hashes));
  }
  if (i >= src.size()) return fail(err, begin, i, "unterminated raw string literal");
  if (src[i] != '"') {
    size_t n;
    char32_t c = char_at(src, i, &n);
    return fail(err, i, i + n,
                "found invalid character; only `#` is allowed in raw string delimitation: " +
                    describe_char(c));
  }
  const size_t body = i + 1;
  size_t pos = body;
  while (true) {
    size_t q = src.find('"', pos);
    if (q == std::string_view::npos) {
      return fail(err, begin, src.size(), "unterminated raw string literal");
    }
    size_t k = q + 1;
    while (k < src.size() && k - (q + 1) < n_hashes && src[k] == '#') ++k;
    // No more `#`s are counted than the opener had, so `r#"a"##` ends after the first one and the
    // other is left to the caller.
    if (k - (q + 1) == n_hashes) {
      out = Scanned{kind, body, q, k, identifier_end(src, k)};
      return decode_body(src, out, nullptr, err);
    }
    // Too few `#`s make the quote content. The search goes on right behind it, because the next
    // quote may be the real end, as in `r#"a""#`.
    pos = q + 1;
  }
}

// `lit` must come from a scan of this same `src`. With a null `value` the body is only checked; on
// failure `value` may already hold the part before the error.
bool decode_body(std::string_view src, const Scanned& lit, std::string* value, ScanError& err) {
  const Mode mode = mode_of(lit.kind);
  if (mode.raw) return decode_raw(src, lit, mode, value, err);
  const size_t e = lit.body_end;
  // Cut at the end but not at the beginning, so that offsets into it equal those into `src`.
  const std::string_view body = src.substr(0, e);
  const std::string literal_noun = std::string(mode.noun) + " literal";
  size_t i = lit.body_begin;
  // Counts decoded characters, so that an escape is one unit however long it is.
  int units = 0;
  while (i < e) {
    if (mode.single && units == 1) {
      // Widens the range from the body to the whole literal, prefix and quotes included: `b'ab'`
      // has the body 2..4 and is reported as 0..5.
      return fail(err, lit.body_begin - (lit.kind == LiteralKind::Byte ? 2 : 1), lit.body_end + 1,
                  mode.unicode_chars ? "character literal may only contain one codepoint"
                                     : "byte literal may only contain one byte");
    }
    const size_t start = i;
    char32_t c;
    bool is_byte = false;  // `c` is a byte value from `\x`, not a character
    unsigned char b = static_cast<unsigned char>(src[i]);
    if (b == '\\') {
      if (i + 1 >= e) return fail(err, i, i + 1, "invalid trailing slash in literal");
      char nx = src[i + 1];
      if (!mode.single && (nx == '\n' || (nx == '\r' && i + 2 < e && src[i + 2] == '\n'))) {
        // A line continuation skips the line end and the blanks after it.
        ++i;
        while (i < e && (src[i] == ' ' || src[i] == '\t' || src[i] == '\n' || src[i] == '\r')) ++i;
        continue;
      }
      // Moves past the backslash and the byte after it; `start` still marks the backslash for
      // errors.
      i += 2;
      switch (nx) {
        case '"':
          c = '"';
          break;
        case 'n':
          c = '\n';
          break;
        case 'r':
          c = '\r';
          break;
        case 't':
          c = '\t';
          break;
        case '\\':
          c = '\\';
          break;
        case '\'':
          c = '\'';
          break;
        case '0':
          c = 0;
          break;
        case 'x': {
          int digits[2];
          // Exactly two digits: `\x4` at the end of the body is too short, and in `\x414` the last
          // `4` is a character of its own.
          for (int& d : digits) {
            size_t n;
            char32_t h = i < e ? char_at(body, i, &n) : kEof;
            if (h == kEof) return fail(err, start, i, "numeric character escape is too short");
            d = hex_value(h);
            if (d < 0) {
              return fail(
                  err, i, i + n,
                  "invalid character in numeric character escape: `" + describe_char(h) + "`");
            }
            i += n;
          }
          c = static_cast<char32_t>(digits[0] * 16 + digits[1]);
          // Where the value is text, `\x7f` is the highest escape. Byte and C strings go up to
          // `\xff`.
          if (c >= 0x80 && !mode.high_bytes) {
            return fail(err, start, i, "out of range hex escape");
          }
          is_byte = true;
          break;
        }
        case 'u': {
          if (i >= e || src[i] != '{') {
            return fail(err, start, i, "incorrect unicode escape sequence");
          }
          ++i;
          size_t n;
          char32_t h = i < e ? char_at(body, i, &n) : kEof;
          if (h == kEof) return fail(err, start, i, "unterminated unicode escape");
          if (h == '_') return fail(err, i, i + 1, "invalid start of unicode escape: `_`");
          if (h == '}') return fail(err, start, i + 1, "empty unicode escape");
          if (hex_value(h) < 0) {
            return fail(err, i, i + n,
                        "invalid character in unicode escape: `" + describe_char(h) + "`");
          }
          uint32_t v = static_cast<uint32_t>(hex_value(h));
          int n_digits = 1;
          i += n;
          while (true) {
            h = i < e ? char_at(body, i, &n) : kEof;
            if (h == kEof) return fail(err, start, i, "unterminated unicode escape");
            i += n;
            if (h == '_') continue;
            if (h == '}') break;
            int d = hex_value(h);
            if (d < 0) {
              return fail(err, i - n, i,
                          "invalid character in unicode escape: `" + describe_char(h) + "`");
            }
            // Digits beyond the sixth are counted but not added, so `v` stays at or below 0xffffff
            // and cannot overflow. The error waits for the `}` so that its range covers the whole
            // escape.
            if (++n_digits <= 6) v = v * 16 + static_cast<uint32_t>(d);
          }
          if (n_digits > 6) return fail(err, start, i, "overlong unicode escape");
          // Checked after the syntax, so a malformed escape in a byte string is reported as
          // malformed first.
          if (!mode.unicode_escapes) {
            return fail(
                err, start, i,
                mode.single ? "unicode escape in byte literal" : "unicode escape in byte string");
          }
          if (v > 0x10ffff) {
            return fail(err, start, i, "invalid unicode character escape: must be at most 10FFFF");
          }
          // Surrogates are code points but not characters, and have no UTF-8 form.
          if (v >= 0xd800 && v <= 0xdfff) {
            return fail(err, start, i, "invalid unicode character escape: must not be a surrogate");
          }
          c = v;
          break;
        }
        default: {
          size_t n;
          // The character after the backslash may be several bytes long while only one was
          // skipped, so it is decoded from its first byte for the message and the range.
          char32_t x = char_at(body, i - 1, &n);
          return fail(err, start, i - 1 + n,
                      "unknown character escape: `" + describe_char(x) + "`");
        }
      }
    } else {
      size_t n = 1;
      if (b < 0x80) {
        c = b;
      } else {
        size_t bad = 1;
        n = decode_utf8(body, i, &c, &bad);
        if (n == 0) return fail(err, i, i + bad, "invalid UTF-8 in literal");
      }
      if (b == '\r') {
        // In a char or byte literal the pair becomes one LF, which the check below refuses as
        // unescaped. A lone CR there is refused by the same check.
        if (i + 1 < e && src[i + 1] == '\n') {
          c = '\n';  // a CR LF line end reads as LF
          n = 2;
        } else if (!mode.single) {
          return fail(err, i, i + 1, "bare CR not allowed in string, use `\\r` instead");
        }
      }
      i += n;
      // Applies to bare characters only; the escaped forms took the other branch.
      if (mode.single && (c == '\n' || c == '\t' || c == '\'' || c == '\r')) {
        return fail(err, start, i,
                    std::string(mode.unicode_chars ? "character" : "byte") +
                        " constant must be escaped: `" + describe_char(c) + "`");
      }
      if (!mode.single && c == '"') {
        return fail(err, start, i, "string constant must be escaped: `\"`");
      }
      if (c >= 0x80 && !mode.unicode_chars) {
        return fail(err, start, i, "non-ASCII character in " + literal_noun);
      }
    }
    if (c == 0 && !mode.nul) return fail(err, start, i, kNulInCStr);
    ++units;
    if (value) {
      if (is_byte && mode.high_bytes) {
        *value += static_cast<char>(c);
      } else {
        append_utf8(*value, c);
      }
    }
  }
  // Catches `''` and `b''`, whose loop body never ran.
  if (mode.single && units == 0) {
    return fail(err, lit.body_begin - (lit.kind == LiteralKind::Byte ? 2 : 1), lit.body_end + 1,
                mode.unicode_chars ? "empty character literal" : "empty byte literal");
  }
  return true;
}

}  // namespace korvo::literal_scan

namespace korvo {

// Gives nullopt for whatever is not exactly one valid literal; the reason in `err` is dropped.
Optional<LiteralInfo> analyze_literal(std::string_view text) {
  using literal_scan::ScanError;
  using literal_scan::Scanned;
  if (text.empty()) return nullopt;
  Scanned lit;
  ScanError err;
  bool ok = false;
  auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  char c0 = text[0];
  // Text that fits none of these cases, such as `-1` or `true`, leaves `ok` false.
  if (c0 >= '0' && c0 <= '9') {
    ok = literal_scan::scan_number(text, 0, lit, err);
  } else if (c0 == '"') {
    ok = literal_scan::scan_quoted(text, 0, 0, LiteralKind::Str, lit, err);
  } else if (c0 == '\'') {
    ok = literal_scan::scan_quoted(text, 0, 0, LiteralKind::Char, lit, err);
  } else if (c0 == 'r' && (at(1) == '"' || at(1) == '#')) {
    ok = literal_scan::scan_raw(text, 0, 1, LiteralKind::RawStr, lit, err);
  } else if (c0 == 'b' || c0 == 'c') {
    bool byte = c0 == 'b';
    if (at(1) == '"') {
      ok = literal_scan::scan_quoted(text, 0, 1, byte ? LiteralKind::ByteStr : LiteralKind::CStr,
                                     lit, err);
    } else if (at(1) == '\'' && byte) {
      ok = literal_scan::scan_quoted(text, 0, 1, LiteralKind::Byte, lit, err);
    } else if (at(1) == 'r' && (at(2) == '"' || at(2) == '#')) {
      ok = literal_scan::scan_raw(text, 0, 2, byte ? LiteralKind::RawByteStr : LiteralKind::RawCStr,
                                  lit, err);
    }
  }
  // The literal must reach the end of the text: `1 + 2` scans as `1`, ends at 1 and is refused.
  if (!ok || lit.end != text.size()) return nullopt;
  LiteralInfo info{lit.kind, {}, std::string(text.substr(lit.suffix_begin))};
  if (lit.kind == LiteralKind::Integer || lit.kind == LiteralKind::Float) {
    // The digits as written, with base prefix and underscores but no suffix: `0x1Fu8` gives the
    // value `0x1F` and the suffix `u8`.
    info.value = std::string(text.substr(0, lit.body_end));
  } else if (!literal_scan::decode_body(text, lit, &info.value, err)) {
    return nullopt;
  }
  return info;
}

// Byte and C strings do not count. A suffix makes no difference, so `"x"foo` does.
bool is_string_literal(std::string_view text) {
  Optional<LiteralInfo> info = analyze_literal(text);
  return info && (info->kind == LiteralKind::Str || info->kind == LiteralKind::RawStr);
}

}  // namespace korvo
