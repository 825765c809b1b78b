// The paths that name the implemented type: the item itself, or the remote
// type of `#[korvo(remote = "...")]`.
#pragma once

#include "platform/syntax.h"

namespace korvo::internals {
struct Container;
}  // namespace korvo::internals

namespace korvo::this_ {

// In type position: `a::B<T>` (a turbofish `::` is dropped).
PathSyntax this_type(const internals::Container& container);
// In expression and pattern position: `a::B::<T>` (a missing turbofish `::`
// is added at the span of its `<`).
PathSyntax this_value(const internals::Container& container);

// The same from the item's name and the remote path, if any.
PathSyntax this_type(const SyntaxToken& ident, const PathSyntax* remote);
PathSyntax this_value(const SyntaxToken& ident, const PathSyntax* remote);

}  // namespace korvo::this_
