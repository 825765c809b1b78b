// Enums with `tag = "..."` and no `content`: the runtime's tagged-content
// visitor finds the tag and buffers the whole input, then the named variant
// is read back from the buffer.
#pragma once

#include <span>
#include <string_view>

#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/internals/attr.h"

namespace korvo::de {
struct Parameters;
}

namespace korvo::de::enum_internally {

// The whole body, always a block. `variants` is the enum's list in
// declaration order, or its tagged head; `tag` is the tag name. Throws
// InternalError as the per-variant reader below does.
Fragment deserialize(const Parameters& params, std::span<const internals::Variant> variants,
                     const internals::attr::Container& container_attrs, std::string_view tag);

// Reads one variant from `__deserializer` (the buffered content), yielding
// its `Result`. Throws InternalError for a tuple variant, which the checks
// reject.
Fragment deserialize_internally_tagged_variant(const Parameters& params,
                                               const internals::Variant& variant,
                                               const internals::attr::Container& container_attrs);

}  // namespace korvo::de::enum_internally
