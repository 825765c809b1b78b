// Scanning of literal tokens, shared by the lexer and `analyze_literal`.
// Offsets are into the whole text being lexed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/literal.h"
#include "platform/optional.h"

namespace korvo::literal_scan {

struct Scanned {
  LiteralKind kind;
  size_t body_begin;    // contents between the quotes; for numbers, the digits
  size_t body_end;      // (the whole text before the suffix)
  size_t suffix_begin;  // the suffix runs from here to `end`
  size_t end;
};

struct ScanError {
  size_t begin;
  size_t end;
  std::string message;
};

// Each scanner reads one literal starting at `pos` and checks it fully: the
// digits of a number, the escapes of a string. On failure it fills `err`.
// A number at a decimal digit.
bool scan_number(std::string_view src, size_t pos, Scanned& out, ScanError& err);
// A quoted literal whose opening `"` or `'` is at `quote`; `begin` is where
// its prefix (`b`, `c`) starts. `kind` is Str, ByteStr, CStr, Char or Byte.
bool scan_quoted(std::string_view src, size_t begin, size_t quote, LiteralKind kind, Scanned& out,
                 ScanError& err);
// A raw string whose first `#` or `"` is at `hashes`; `kind` is RawStr,
// RawByteStr or RawCStr.
bool scan_raw(std::string_view src, size_t begin, size_t hashes, LiteralKind kind, Scanned& out,
              ScanError& err);

// Checks the contents of a scanned string or char literal and, when `value`
// is given, appends what they decode to.
bool decode_body(std::string_view src, const Scanned& lit, std::string* value, ScanError& err);

// End of the identifier that starts at `pos`, or `pos` when none starts there.
size_t identifier_end(std::string_view src, size_t pos);

// The character at `pos` and its length; an invalid byte counts as U+FFFD of
// length one, and the end of the text as kEof of length zero.
inline constexpr char32_t kEof = 0x110000;
char32_t char_at(std::string_view src, size_t pos, size_t* len = nullptr);

// `c` for a message: the character itself, or its `\u{..}` escape.
std::string describe_char(char32_t c);

}  // namespace korvo::literal_scan
