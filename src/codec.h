// Token streams to and from the byte layout of src/abi.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/tokens.h"

namespace korvo {

// Fails with an InternalError on bytes that break the layout, and with a
// SpannedError on input nested deeper than the core accepts.
Result<TokenStream> decode_tokens(std::string_view bytes, uint32_t span_count);
void encode_tokens(const TokenStream& tokens, std::string& out);

}  // namespace korvo
