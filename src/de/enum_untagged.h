// Untagged enums: the input is buffered once and each variant is tried in
// turn. The per-variant readers also serve the content of adjacently tagged
// variants and internally tagged newtype variants; every generated reader
// takes its input from a value named `__deserializer`.
#pragma once

#include <span>

#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "src/fragment.h"
#include "src/internals/ast.h"

namespace korvo::de {
struct Parameters;
}

namespace korvo::de::enum_untagged {

// Always a block. `tagged_attempt`, when given, is a statement placed after
// the buffering and before the first variant attempt.
Fragment deserialize(const Parameters& params, std::span<const internals::Variant> variants,
                     const internals::attr::Container& container_attrs,
                     Optional<TokenStream> tagged_attempt);

// Code whose value is the `Result` of reading `variant` from `__deserializer`.
Fragment deserialize_variant(const Parameters& params, const internals::Variant& variant,
                             const internals::attr::Container& container_attrs);

// The same for a newtype variant whose one field is `field`; does not look
// at `skip_deserializing`.
Fragment deserialize_newtype_variant(const SyntaxToken& variant_ident, const Parameters& params,
                                     const internals::Field& field);

// A variant with its own `deserialize_with`: the function's `Result` mapped
// into the variant.
Fragment deserialize_with_variant(const Parameters& params, const internals::Variant& variant,
                                  const ExpressionPathSyntax& path);

}  // namespace korvo::de::enum_untagged
