// Enums without a tagging key: the data format hands over the variant
// identifier through EnumAccess, then the content through VariantAccess.
//
// Every generated piece reads the variant's content from a binding named
// `__variant` that the visitor's match arm provides. The functions throw
// InternalError only where the tuple and struct bodies they call do.
#pragma once

#include <span>
#include <tuple>

#include "platform/syntax.h"
#include "platform/tokens.h"
#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/internals/attr.h"

namespace korvo::de {
struct Parameters;
}

namespace korvo::de::enum_externally {

// The whole body: the variant identifier, `__Visitor` with `visit_enum`,
// `VARIANTS` and the `deserialize_enum` call. Always a block. `variants` is
// the enum's list in declaration order, or its tagged head.
Fragment deserialize(const Parameters& params, std::span<const internals::Variant> variants,
                     const internals::attr::Container& container_attrs);

// Reads one variant's content from `__variant`, yielding `Ok` of the enum.
Fragment deserialize_externally_tagged_variant(const Parameters& params,
                                               const internals::Variant& variant,
                                               const internals::attr::Container& container_attrs);

// The same for a newtype variant and its one field.
Fragment deserialize_externally_tagged_newtype_variant(
    const SyntaxToken& variant_ident, const Parameters& params, const internals::Field& field,
    const internals::attr::Container& container_attrs);

// For a variant with `deserialize_with`: the `__DeserializeWith` wrapper
// declarations, the wrapper's type, and the closure building the variant
// from `__wrap.value`, in this order.
std::tuple<TokenStream, TokenStream, TokenStream> wrap_deserialize_variant_with(
    const Parameters& params, const internals::Variant& variant,
    const ExpressionPathSyntax& deserialize_with);

}  // namespace korvo::de::enum_externally
