// Unicode properties the lexer and Rust-style quoting need, at the Unicode
// version of the compiler the tables were generated for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvo {

bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);
bool is_pattern_white_space(char32_t c);
bool is_grapheme_extend(char32_t c);
// Rust's notion of printable: not Cc, Cf, Cs, Co, Cn, Zl, Zp or Zs (U+0020 is).
bool is_printable(char32_t c);

// The characters rustc takes in identifiers: `_` or XID_Start first, then
// XID_Continue.
inline bool is_ident_start(char32_t c) {
  return c == U'_' || is_xid_start(c);
}
inline bool is_ident_continue(char32_t c) {
  return is_xid_continue(c);
}

// Decodes the UTF-8 sequence at `text[pos]` (pos < text.size()). Returns its
// length and stores the code point, or returns 0 when the bytes there are not
// valid UTF-8; `*bad` is then the length of the invalid sequence (1 to 3).
size_t decode_utf8(std::string_view text, size_t pos, char32_t* out, size_t* bad = nullptr);
// Offset of the first invalid UTF-8 sequence, or text.size() when there is none.
size_t find_invalid_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);

// Appends `c` the way Rust's `{:?}` writes it inside quotes: `\"`, `\\`,
// `\n`, `\r`, `\t`, `\0`, and `\u{hex}` for grapheme-extending and
// non-printable characters. `'` becomes `\'` only when asked, as
// `char::escape_debug` does.
void append_debug_escaped(std::string& out, char32_t c, bool escape_single_quote = false);

// The text of Rust's `format!("{:?}", s)` for a str, quotes included.
// Bytes that are not valid UTF-8 show as U+FFFD, as after
// `String::from_utf8_lossy`.
std::string debug_str(std::string_view utf8);

}  // namespace korvo
