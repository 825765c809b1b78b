// The Deserialize side's shared names. `field_i` is used by both expansions
// for positional bindings and generated identifier variants.
#pragma once

#include <cstddef>

#include "platform/tokens.h"

namespace korvo::de {

// `__field0`, `__field1`, ... at the call site.
TokenTree field_i(size_t i);

}  // namespace korvo::de
