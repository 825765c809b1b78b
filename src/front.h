// The front end both expansions share: from the parsed item to a checked
// input model, or to the errors that stop the derive.
#pragma once

#include "platform/error.h"
#include "platform/function_ref.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "src/internals/ast.h"
#include "src/internals/ctxt.h"

namespace korvo::front {

// Records the expansion's own problems with the model (run before the check).
using Preconditions = FunctionRef<void(const internals::Ctxt&, const internals::Container&)>;
// Generates the code from a model that passed every check.
using Generate = FunctionRef<TokenStream(const internals::Container&)>;

// Rewrites `Self` in `item`, builds the model for `derive` in a fresh
// context, runs `preconditions` on it and checks the context. Anything
// recorded comes back as one error holding every message in recording order
// (for a union: the container attribute problems, then the union message).
// Otherwise the result is `generate` of the checked model, which borrows
// `item` only during that call. Throws InternalError for a broken invariant.
Result<TokenStream> expand(ItemSyntax& item, internals::Derive derive, Preconditions preconditions,
                           Generate generate);
// The same with no preconditions of its own.
Result<TokenStream> expand(ItemSyntax& item, internals::Derive derive, Generate generate);

}  // namespace korvo::front
