// The bodies of `deserialize` for newtype and tuple structs, and the body
// that reads a tuple variant.
#pragma once

#include <cstdint>
#include <span>

#include "platform/syntax.h"
#include "platform/tokens.h"
#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/internals/attr.h"

namespace korvo::de {

struct Parameters;

// Which tuple-shaped body to generate. `variant` is the variant's identifier
// as written, borrowed from the model; null exactly for Kind::Tuple.
struct TupleContext {
  enum class Kind : uint8_t {
    Tuple,                    // a tuple or newtype struct
    ExternallyTaggedVariant,  // read through `__variant`
    UntaggedVariant,          // read as a plain tuple from `__deserializer`
  };

  Kind kind = Kind::Tuple;
  const SyntaxToken* variant = nullptr;

  static TupleContext tuple() { return {}; }
  static TupleContext externally_tagged_variant(const SyntaxToken& variant) {
    return {Kind::ExternallyTaggedVariant, &variant};
  }
  static TupleContext untagged_variant(const SyntaxToken& variant) {
    return {Kind::UntaggedVariant, &variant};
  }
};

}  // namespace korvo::de

namespace korvo::de::tuple {

// A `__Visitor` with `visit_seq` (and `visit_newtype_struct` for a newtype
// struct), then the call that hands it over. Always a block. Throws
// InternalError for a flattened field, which the checks reject earlier.
Fragment deserialize(const Parameters& params, std::span<const internals::Field> fields,
                     const internals::attr::Container& container_attrs, TupleContext context);

// The `visit_newtype_struct` method building `target_path(__field0)` from
// the one `field`.
TokenStream deserialize_newtype_struct(const TokenStream& target_path, const Parameters& params,
                                       const internals::Field& field);

}  // namespace korvo::de::tuple
