// The body of `deserialize` for a unit struct.
#pragma once

#include "src/fragment.h"
#include "src/internals/attr.h"

namespace korvo::de {
struct Parameters;
}  // namespace korvo::de

namespace korvo::de::unit {

// A `__Visitor` accepting only a unit, handed to `deserialize_unit_struct`.
// Always a block.
Fragment deserialize(const Parameters& params, const internals::attr::Container& container_attrs);

}  // namespace korvo::de::unit
