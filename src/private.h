// The versioned name of the runtime library's hidden support module. Every
// generated path into it is written `_korvo::#private::...` in templates.
#pragma once

#include "platform/tokens.h"

namespace korvo::private_ {

// `__private229` at the call site.
TokenTree ident();

// A unit value that prints as `ident()`.
struct Private {};

void emit_tokens(TokenStream& out, Private);

}  // namespace korvo::private_

namespace korvo {

inline constexpr private_::Private kPrivate{};

}  // namespace korvo
