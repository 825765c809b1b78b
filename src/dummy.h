// The anonymous constant that encloses everything an expansion emits, so that
// the runtime library's alias and the generated helpers stay out of the
// user's namespace.
#pragma once

#include "platform/syntax.h"
#include "platform/tokens.h"

namespace korvo::dummy {

// `custom_korvo_path` is the path given by `crate = "..."`, or null for the
// runtime library's own crate name.
TokenStream wrap_in_const(const PathSyntax* custom_korvo_path, TokenStream code);

}  // namespace korvo::dummy
