// The positional binding names both expansions use, apart from the
// Deserialize header so the Serialize files need not include it.
#pragma once

#include <cstddef>

#include "platform/tokens.h"

namespace korvo::de {

// `__field0`, `__field1`, ... at the call site. Defined in de.cpp.
TokenTree field_i(size_t i);

}  // namespace korvo::de
