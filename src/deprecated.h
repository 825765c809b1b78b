// Whether the generated impl needs `#[allow(deprecated)]`: it names the item
// and its variants, which would warn if they are deprecated.
#pragma once

#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "platform/vec.h"

namespace korvo::deprecated {

// `#[allow(deprecated)]`, or nothing.
Optional<TokenStream> allow_deprecated(const ItemSyntax& item);

// The item's own attributes, then (for an enum) those of each variant; field
// attributes do not count.
bool should_allow_deprecated(const ItemSyntax& item);

// A `#[deprecated]` in any form, or an `#[allow(...)]` that lists
// `deprecated` before anything that is not a plain path.
bool contains_deprecated(const Vec<AttributeSyntax>& attributes);

}  // namespace korvo::deprecated
