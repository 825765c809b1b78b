// The two derive entries. Each takes one item's tokens and gives back the
// generated code or the compile errors for it; a broken invariant of the
// system escapes as an InternalError.
#pragma once

#include "platform/tokens.h"

namespace korvo {

TokenStream derive_serialize(const TokenStream& input);
TokenStream derive_deserialize(const TokenStream& input);

}  // namespace korvo
