/* The C ABI between the Rust shim and the C++ core.
 *
 * A token stream crosses as a flat byte buffer, trees in depth-first order.
 * Integers are little-endian. Every record starts with a one-byte tag:
 *
 *   IDENT    tag, flags (bit 0: raw), span:u32, len:u32, len bytes of UTF-8
 *   PUNCT    tag, char:u8, spacing:u8 (0 alone, 1 joint), span:u32
 *   LITERAL  tag, span:u32, len:u32, len bytes of source text
 *   OPEN     tag, delimiter:u8 (0 paren, 1 brace, 2 bracket, 3 none),
 *            span:u32, open:u32, close:u32
 *   CLOSE    tag
 *
 * Span 0 is the call site; span n > 0 is the n-th span the shim numbered
 * while encoding the input. The core only hands back spans it was given.
 */
#ifndef KORVO_ABI_H
#define KORVO_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  KORVO_TAG_IDENT = 0,
  KORVO_TAG_PUNCT = 1,
  KORVO_TAG_LITERAL = 2,
  KORVO_TAG_OPEN = 3,
  KORVO_TAG_CLOSE = 4
};

enum {
  /* `out` holds the token stream to return. */
  KORVO_STATUS_OK = 0,
  /* `out` holds the UTF-8 message of an internal error to panic with. */
  KORVO_STATUS_PANIC = 1
};

typedef struct korvo_buffer {
  uint8_t* data;
  size_t len;
} korvo_buffer;

/* `spans` is the number of spans numbered in the input; ids above it are
 * rejected. The answer must be released with korvo_buffer_free. Never
 * unwinds. */
int32_t korvo_derive_serialize(const uint8_t* input, size_t len, uint32_t spans, korvo_buffer* out);
int32_t korvo_derive_deserialize(const uint8_t* input, size_t len, uint32_t spans,
                                 korvo_buffer* out);
void korvo_buffer_free(korvo_buffer buffer);

#ifdef __cplusplus
}
#endif

#endif
