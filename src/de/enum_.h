// Where every enum enters the Deserialize bodies: the choice of tagging style,
// the tagged-then-untagged combination, and the `VARIANTS` list and variant
// identifier that the three tagged bodies share.
#pragma once

#include <span>
#include <utility>

#include "platform/optional.h"
#include "platform/tokens.h"
#include "src/fragment.h"
#include "src/internals/ast.h"

namespace korvo::de {
struct Parameters;
}

namespace korvo::de::enum_ {

// The `deserialize` body of an enum. Trailing `untagged` variants are tried
// on buffered input after the tagged body of the others has failed.
Fragment deserialize(const Parameters& params, std::span<const internals::Variant> variants,
                     const internals::attr::Container& container_attrs);

// The body for variants that all follow the container's tagging style.
Fragment deserialize_homogeneous_enum(const Parameters& params,
                                      std::span<const internals::Variant> variants,
                                      const internals::attr::Container& container_attrs);

// The `VARIANTS` constant and the `__Field` variant identifier over the
// variants that are deserialized; `__field{i}` counts every variant.
std::pair<TokenStream, Fragment> prepare_enum_variant_enum(
    std::span<const internals::Variant> variants);

// `(value)` of the one field of a newtype variant whose field is skipped,
// built from its missing-value expression; nothing for a unit variant.
Optional<TokenStream> skipped_field_value(const internals::Variant& variant,
                                          const internals::attr::Container& container_attrs);

}  // namespace korvo::de::enum_
