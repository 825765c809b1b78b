// Source text of literals the core makes, and the analysis of literal tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/optional.h"

namespace korvo {

// `"..."` holding `value` (valid UTF-8) with the escapes Rust needs.
std::string string_literal_text(std::string_view value);
// `b"..."` holding `bytes`.
std::string byte_string_literal_text(std::string_view bytes);
// `42`, or `42u32` with a suffix.
std::string integer_literal_text(uint64_t value, std::string_view suffix = {});

enum class LiteralKind {
  Str,
  RawStr,
  ByteStr,
  RawByteStr,
  CStr,
  RawCStr,
  Char,
  Byte,
  Integer,
  Float
};

struct LiteralInfo {
  LiteralKind kind;
  // Strings and chars: the contents with escapes resolved (raw kinds
  // verbatim), a CR LF pair read as LF. Byte and C strings hold bytes, C
  // strings without the final NUL. Numbers: the text before the suffix.
  std::string value;
  // The identifier after the literal (`y` in `"x"y`, `u8` in `1u8`), or empty.
  std::string suffix;
};

// What `text` holds when it is exactly one valid Rust literal token, as the
// compiler would lex it; nullopt otherwise (also for `true`, `-1`, blanks
// around the literal or invalid escapes).
Optional<LiteralInfo> analyze_literal(std::string_view text);
// An ordinary or raw string, with or without a suffix.
bool is_string_literal(std::string_view text);

}  // namespace korvo
