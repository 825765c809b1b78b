// Looking through the invisible groups that macro_rules puts around `$t:ty`.
#pragma once

#include "platform/syntax.h"

namespace korvo::internals {

// The first type inside any number of invisible groups; `ty` itself when it
// is none. The result lives as long as `ty`.
const TypeSyntax& ungroup(const TypeSyntax& ty);

}  // namespace korvo::internals
