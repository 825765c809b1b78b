/*
 * Supplies the single identifier token that `#private` becomes in templates.
 */
#include "src/private.h"

namespace korvo::private_ {

TokenTree ident() {
  return TokenTree::ident("__private229");
}

void emit_tokens(TokenStream& out, Private) {
  out.push(ident());
}

}  // namespace korvo::private_
