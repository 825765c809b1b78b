// Feeds the C ABI entries. The first byte picks the form of the rest: raw
// bytes in the bridge's layout (whatever they hold), or Rust source text that
// is lexed and encoded the way the shim would, so the parser is reached too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/lexer.h"
#include "src/abi.h"
#include "src/codec.h"

namespace {

void call_both(const uint8_t* data, size_t len, uint32_t spans) {
  korvo_buffer out{};
  korvo_derive_serialize(data, len, spans, &out);
  korvo_buffer_free(out);
  out = {};
  korvo_derive_deserialize(data, len, spans, &out);
  korvo_buffer_free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    call_both(data + 1, size - 1, data[0]);
    return 0;
  }
  korvo::SourceMap map;
  korvo::Result<korvo::TokenStream> tokens = korvo::lex(rest, map);
  if (!tokens) return 0;
  std::string bytes;
  korvo::encode_tokens(*tokens, bytes);
  call_both(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
            static_cast<uint32_t>(map.size()));
  return 0;
}
