// Copies of tokens that all carry one span, at every depth.
#pragma once

#include "platform/tokens.h"

namespace korvo::internals::respan {

TokenStream respan(const TokenStream& stream, Span span);
// A group is rebuilt around respanned contents; both delimiters get `span`.
TokenTree respan_token(const TokenTree& tree, Span span);

}  // namespace korvo::internals::respan
