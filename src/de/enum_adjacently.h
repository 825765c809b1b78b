// The body of an adjacently tagged enum: read as a struct of a tag and a
// content field, from a map in either order or from a two-element sequence.
#pragma once

#include <span>
#include <string_view>

#include "src/fragment.h"
#include "src/internals/ast.h"

namespace korvo::de {
struct Parameters;
}

namespace korvo::de::enum_adjacently {

// Always a block. `variants` is the full list in declaration order; `tag`
// and `content` are the two key names. Records nothing; throws only
// InternalError from the pieces it builds on.
Fragment deserialize(const Parameters& params, std::span<const internals::Variant> variants,
                     const internals::attr::Container& container_attrs, std::string_view tag,
                     std::string_view content);

}  // namespace korvo::de::enum_adjacently
