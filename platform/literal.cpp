#include "platform/literal.h"

namespace korvo {

namespace {

const char kHex[] = "0123456789abcdef";

// Escapes what cannot stand bare inside a quoted literal; the rest of the
// text is kept as is, so the literal's value is exactly the input.
void append_escaped(std::string& out, std::string_view text, bool bytes) {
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
        out += "\\0";
        break;
      default:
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

std::string string_literal_text(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  append_escaped(out, value, false);
  out += '"';
  return out;
}

std::string byte_string_literal_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 3);
  out += "b\"";
  append_escaped(out, bytes, true);
  out += '"';
  return out;
}

std::string integer_literal_text(uint64_t value, std::string_view suffix) {
  std::string out = std::to_string(value);
  out += suffix;
  return out;
}

}  // namespace korvo
