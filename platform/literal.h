// Source text of literals the core makes, and the analysis of literal tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvo {

// `"..."` holding `value` (valid UTF-8) with the escapes Rust needs.
std::string string_literal_text(std::string_view value);
// `b"..."` holding `bytes`.
std::string byte_string_literal_text(std::string_view bytes);
// `42`, or `42u32` with a suffix.
std::string integer_literal_text(uint64_t value, std::string_view suffix = {});

}  // namespace korvo
