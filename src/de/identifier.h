// Identifier types: the `__Field` enums through which struct and tagged enum
// bodies read field and variant names, their visitors, and the whole body of
// an enum the user marks as a field or variant identifier.
#pragma once

#include <set>
#include <span>
#include <string_view>

#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "platform/vec.h"
#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/internals/name.h"

namespace korvo::de {
struct Parameters;
}

namespace korvo::de::identifier {

// One identifier a generated visitor recognises. Its position in the list
// handed to the functions below is its `visit_u64` index.
struct FieldWithAliases {
  // The variant of the identifier enum a match produces: `__field{i}`, or an
  // identifier enum's own variant.
  SyntaxToken ident;
  // Every name accepted for it, in byte order; borrowed, never null.
  const std::set<internals::Name>* aliases;
};

// `__Field`, `__FieldVisitor` and their impls; always a block. Unrecognised
// input is captured as content when `has_flatten` holds and the identifiers
// are fields. `catch_all_variant` is written last into `__Field`.
Fragment deserialize_generated(std::span<const FieldWithAliases> fields, bool has_flatten,
                               bool for_variants, const Optional<TokenStream>& catch_all_variant,
                               const Optional<TokenStream>& unmatched_arm);

// The methods of a Visitor whose Value is the enum at `enum_path`; always a
// block. Without `unmatched_arm` unknown names report against `FIELDS` or
// `VARIANTS`, which the surrounding code must declare. The borrowed methods
// take input of `input_lifetime`, the lifetime the enclosing impl visits.
Fragment deserialize_identifier(const TokenStream& enum_path,
                                std::span<const FieldWithAliases> fields, bool for_variants,
                                const Optional<TokenStream>& unmatched_arm,
                                const Optional<TokenStream>& unmatched_arm_borrowed,
                                bool capture_unmatched,
                                Optional<std::string_view> custom_expectation,
                                const LifetimeSyntax& input_lifetime = LifetimeSyntax::make("de"));

// The `deserialize` body of an enum marked `field_identifier` or
// `variant_identifier`; always a block. Throws InternalError when the
// container is neither.
Fragment deserialize_custom(const Parameters& params, std::span<const internals::Variant> variants,
                            const internals::attr::Container& container_attrs);

}  // namespace korvo::de::identifier
