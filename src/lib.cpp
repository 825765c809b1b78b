/*
 * Offers the two derive expansions through C functions. Input bytes are decoded into tokens,
 * parsed into an item, expanded, encoded and copied into a malloc buffer, which the caller gives
 * back through `korvo_buffer_free`. Problems in the user's input come back as compile errors
 * inside a normal answer with the OK status. An exception instead gives the panic status, with its
 * message in the buffer.
 */
#include "src/lib.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/internal_error.h"
#include "platform/syntax.h"
#include "src/abi.h"
#include "src/codec.h"
#include "src/de.h"
#include "src/ser.h"

namespace korvo {

namespace {

// The road both entries share: parse, expand, and answer any failure with
// its compile errors alone.
TokenStream expand_item(const TokenStream& input, Result<TokenStream> (*expand)(ItemSyntax&)) {
  Result<ItemSyntax> item = parse_item(input);
  if (!item) return item.error().error_tokens();
  Result<TokenStream> out = expand(*item);
  if (!out) return out.error().error_tokens();
  return std::move(*out);
}

}  // namespace

TokenStream derive_serialize(const TokenStream& input) {
  return expand_item(input, ser::expand_derive_serialize);
}

TokenStream derive_deserialize(const TokenStream& input) {
  return expand_item(input, de::expand_derive_deserialize);
}

namespace {

using Entry = TokenStream (*)(const TokenStream&);

// Clears the buffer first, so a false return leaves it null with length zero. Empty bytes succeed
// without an allocation.
bool fill(korvo_buffer* out, const std::string& bytes) {
  out->data = nullptr;
  out->len = 0;
  if (bytes.empty()) return true;
  void* data = std::malloc(bytes.size());
  if (data == nullptr) return false;
  std::memcpy(data, bytes.data(), bytes.size());
  out->data = static_cast<uint8_t*>(data);
  out->len = bytes.size();
  return true;
}

int32_t panic_with(korvo_buffer* out, const char* message) noexcept {
  // Building the string from `message` may itself run out of memory. The buffer is then left empty
  // and the status alone reports the failure.
  try {
    fill(out, message);
  } catch (...) {
    out->data = nullptr;
    out->len = 0;
  }
  return KORVO_STATUS_PANIC;
}

int32_t run(Entry entry, const uint8_t* input, size_t len, uint32_t spans,
            korvo_buffer* out) noexcept {
  try {
    // A null input is read as empty, whatever `len` says.
    std::string_view bytes(reinterpret_cast<const char*>(input), input ? len : 0);
    Result<TokenStream> tokens = decode_tokens(bytes, spans);
    TokenStream answer = tokens ? entry(*tokens) : tokens.error().error_tokens();
    std::string encoded;
    encode_tokens(answer, encoded);
    if (!fill(out, encoded)) return panic_with(out, "out of memory");
    return KORVO_STATUS_OK;
  } catch (const InternalError& e) {
    return panic_with(out, e.what());
  } catch (const std::bad_alloc&) {
    // `std::bad_alloc` derives from `std::exception`, so this handler has to come before the
    // general one.
    return panic_with(out, "out of memory");
  } catch (const std::exception& e) {
    return panic_with(out, e.what());
  } catch (...) {
    return panic_with(out, "internal error: unknown exception");
  }
}

}  // namespace

}  // namespace korvo

extern "C" {

int32_t korvo_derive_serialize(const uint8_t* input, size_t len, uint32_t spans,
                               korvo_buffer* out) {
  return korvo::run(korvo::derive_serialize, input, len, spans, out);
}

int32_t korvo_derive_deserialize(const uint8_t* input, size_t len, uint32_t spans,
                                 korvo_buffer* out) {
  return korvo::run(korvo::derive_deserialize, input, len, spans, out);
}

// Null data is fine, since `free` ignores it. The struct arrives by value, so the caller's copy
// keeps the old pointer and must not be used or freed again.
void korvo_buffer_free(korvo_buffer buffer) {
  std::free(buffer.data);
}
}
