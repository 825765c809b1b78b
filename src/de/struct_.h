// The bodies of `deserialize` for structs with named fields and for struct
// variants, with the `visit_map` statements they share.
#pragma once

#include <cstdint>
#include <span>

#include "platform/syntax.h"
#include "platform/tokens.h"
#include "src/de/identifier.h"
#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/internals/attr.h"

namespace korvo::de {

struct Parameters;

// Which struct-shaped body to generate. `variant` is the variant's
// identifier as written, borrowed from the model; null exactly for
// Kind::Struct.
struct StructContext {
  enum class Kind : uint8_t {
    Struct,                   // a struct with named fields
    ExternallyTaggedVariant,  // read through `__variant`
    InternallyTaggedVariant,  // read from buffered content
    UntaggedVariant,          // untagged, and the content of adjacently tagged
  };

  Kind kind = Kind::Struct;
  const SyntaxToken* variant = nullptr;

  static StructContext struct_() { return {}; }
  static StructContext externally_tagged_variant(const SyntaxToken& variant) {
    return {Kind::ExternallyTaggedVariant, &variant};
  }
  static StructContext internally_tagged_variant(const SyntaxToken& variant) {
    return {Kind::InternallyTaggedVariant, &variant};
  }
  static StructContext untagged_variant(const SyntaxToken& variant) {
    return {Kind::UntaggedVariant, &variant};
  }
};

}  // namespace korvo::de

namespace korvo::de::struct_ {

// `__Field`, a `__Visitor` with `visit_map` (and `visit_seq` where the
// context allows one), `FIELDS` unless a field is flattened, and the call
// that hands the visitor over. Always a block.
Fragment deserialize(const Parameters& params, std::span<const internals::Field> fields,
                     const internals::attr::Container& container_attrs, StructContext context);

// The `__Field` identifier type over `fields` (the taken fields, in order),
// with the catch-all variant that unknown keys need.
fragment::Stmts deserialize_field_identifier(std::span<const identifier::FieldWithAliases> fields,
                                             const internals::attr::Container& container_attrs,
                                             bool has_flatten);

// The statements of `visit_map`, ending in `Ok(target_path { ... })`.
// `has_flatten` is de::has_flatten(fields). Always a block.
Fragment deserialize_map(const TokenStream& target_path, const Parameters& params,
                         std::span<const internals::Field> fields,
                         const internals::attr::Container& container_attrs, bool has_flatten);

}  // namespace korvo::de::struct_
