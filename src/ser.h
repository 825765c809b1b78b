// The Serialize expansion: from a parsed item to the `_korvo::Serialize`
// impl (or, for a remote derive, the inherent `serialize` function).
//
// Only expand_derive_serialize is called from outside. The rest is shared by
// the body generators of this module, which all work from one Parameters
// record and never call back into the driver. Generators return tokens and
// record nothing; states the front-end checks exclude throw InternalError.
//
// Definitions: ser.cpp (driver, parameters, bounds), ser_struct.cpp (struct
// bodies and per-field statements), ser_with.cpp (serialize_with wrappers),
// ser_enum.cpp (enum bodies, adjacently tagged variants), ser_variant.cpp
// (tuple and struct variant bodies).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/one_of.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "platform/vec.h"
#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/internals/ctxt.h"
#include "src/internals/name.h"

namespace korvo::ser {

// ---------------------------------------------------------------------------
// Driver (ser.cpp)

// The whole derive: rewrites `Self` in `input`, builds and checks the model
// and generates the wrapped impl, or gives every recorded problem as one
// error. Throws InternalError for a broken invariant (and for the too-many
// fields or variants panics).
Result<TokenStream> expand_derive_serialize(ItemSyntax& input);

// Records the one Serialize-only problem: identifier enums.
void precondition(const internals::Ctxt& cx, const internals::Container& cont);

// ---------------------------------------------------------------------------
// Parameters and bounds (ser.cpp)

struct Parameters {
  // `self`, or `__self` in a remote impl; at the call site.
  TokenTree self_ident = TokenTree::ident("self");
  // The implemented type in type position (the remote path when given).
  PathSyntax this_type;
  // The same in expression and pattern position.
  PathSyntax this_value;
  // The container's generics with defaults removed and bounds added.
  GenericsSyntax bounded_generics;
  bool remote_impl = false;
  bool is_packed = false;

  explicit Parameters(const internals::Container& cont);

  // The last segment's identifier of this_type, as it prints (`r#` kept).
  std::string type_name() const;
};

GenericsSyntax build_generics(const internals::Container& cont);

// Whether a field's type takes part in the inferred `_korvo::Serialize`
// bounds; `variant` is null for a struct's field.
bool needs_serialize_bound(const internals::attr::Field& field,
                           const internals::attr::Variant* variant);

// ---------------------------------------------------------------------------
// Bodies chosen by the driver (ser.cpp)

Fragment serialize_body(const internals::Container& cont, const Parameters& params);
Fragment serialize_into(const Parameters& params, const TypeSyntax& into);
Fragment serialize_transparent(const internals::Container& cont, const Parameters& params);

// The span per-field calls stand at: the first token of the field as
// written, its attributes included (a real join of spans is not stable).
Span covering_span(const FieldSyntax& field);
// The span of a path's first token.
Span covering_span(const ExpressionPathSyntax& path);

// ---------------------------------------------------------------------------
// Struct bodies and per-field statements (ser_struct.cpp)

// The runtime trait that receives the elements of a tuple-shaped value.
enum class TupleTrait : uint8_t { SerializeTuple, SerializeTupleStruct, SerializeTupleVariant };
// The runtime trait that receives named fields.
enum class StructTrait : uint8_t { SerializeMap, SerializeStruct, SerializeStructVariant };

// `_korvo::ser::<Trait>::serialize_element` (or `serialize_field`), every
// token at `span`.
TokenStream serialize_element(TupleTrait trait, Span span);
// `_korvo::ser::<Trait>::serialize_field` (`serialize_entry` for maps) at
// `span`.
TokenStream serialize_field(StructTrait trait, Span span);
// `_korvo::ser::<Trait>::skip_field` at `span`; nothing for maps.
Optional<TokenStream> skip_field(StructTrait trait, Span span);

Fragment serialize_unit_struct(const internals::attr::Container& container_attrs);
// `field` is the struct's only field.
Fragment serialize_newtype_struct(const Parameters& params, const internals::Field& field,
                                  const internals::attr::Container& container_attrs);
Fragment serialize_tuple_struct(const Parameters& params, const Vec<internals::Field>& fields,
                                const internals::attr::Container& container_attrs);
// Throws InternalError past u32::MAX fields.
Fragment serialize_struct(const Parameters& params, const Vec<internals::Field>& fields,
                          const internals::attr::Container& container_attrs);
Fragment serialize_struct_as_struct(const Parameters& params, const Vec<internals::Field>& fields,
                                    const internals::attr::Container& container_attrs);
Fragment serialize_struct_as_map(const Parameters& params, const Vec<internals::Field>& fields,
                                 const internals::attr::Container& container_attrs);

// The tag entry of an internally tagged struct, or nothing.
TokenStream serialize_struct_tag_field(const internals::attr::Container& container_attrs,
                                       StructTrait struct_trait);

// One statement per serialized field, in order. With `is_enum` the fields are
// read through the bindings of a variant pattern (`__field{i}` for tuple
// variants, the field names for struct variants); otherwise through
// get_member.
Vec<TokenStream> serialize_tuple_struct_visitor(const Vec<internals::Field>& fields,
                                                const Parameters& params, bool is_enum,
                                                TupleTrait tuple_trait);
Vec<TokenStream> serialize_struct_visitor(const Vec<internals::Field>& fields,
                                          const Parameters& params, bool is_enum,
                                          StructTrait struct_trait);

// A reference to one field of the value being serialized. Throws
// InternalError for a getter outside a remote impl.
TokenStream get_member(const Parameters& params, const internals::Field& field,
                       const MemberSyntax& member);

// `mut`, or nothing.
Optional<TokenStream> mut_if(bool is_mut);

// The container's name as Serialize writes it.
const internals::Name& container_name(const internals::attr::Container& container_attrs);

// Whether any of `fields` is serialized at all.
bool any_serialized(const Vec<internals::Field>& fields);

// ---------------------------------------------------------------------------
// serialize_with wrappers (ser_with.cpp)

// A reference to a block declaring `__SerializeWith`, whose Serialize impl
// calls `serialize_with` with the wrapped values, and evaluating to one that
// holds them. `wrapped_types[i]` is the declared type of the value whose
// reference expression is `wrapped_exprs[i]`; both have the same length.
TokenStream wrap_serialize_with(const Parameters& params,
                                const ExpressionPathSyntax& serialize_with,
                                const Vec<const TypeSyntax*>& wrapped_types,
                                const Vec<TokenStream>& wrapped_exprs);
TokenStream wrap_serialize_field_with(const Parameters& params, const TypeSyntax& field_ty,
                                      const ExpressionPathSyntax& serialize_with,
                                      const TokenStream& field_expr);
// Over every field of the variant, read through the pattern's bindings.
TokenStream wrap_serialize_variant_with(const Parameters& params,
                                        const ExpressionPathSyntax& serialize_with,
                                        const internals::Variant& variant);

// ---------------------------------------------------------------------------
// Enum bodies (ser_enum.cpp)

// `match *self { ... }`, always an expression. Throws InternalError past
// u32::MAX variants.
Fragment serialize_enum(const Parameters& params, const Vec<internals::Variant>& variants,
                        const internals::attr::Container& container_attrs);
// One match arm, with its trailing comma or braces.
TokenStream serialize_variant(const Parameters& params, const internals::Variant& variant,
                              uint32_t variant_index,
                              const internals::attr::Container& container_attrs);
Fragment serialize_externally_tagged_variant(const Parameters& params,
                                             const internals::Variant& variant,
                                             uint32_t variant_index,
                                             const internals::attr::Container& container_attrs);
Fragment serialize_internally_tagged_variant(const Parameters& params,
                                             const internals::Variant& variant,
                                             const internals::attr::Container& container_attrs,
                                             std::string_view tag);
Fragment serialize_untagged_variant(const Parameters& params, const internals::Variant& variant,
                                    const internals::attr::Container& container_attrs);
// Always a block.
Fragment serialize_adjacently_tagged_variant(const Parameters& params,
                                             const internals::Variant& variant,
                                             const internals::attr::Container& container_attrs,
                                             uint32_t variant_index, std::string_view tag,
                                             std::string_view content);

// ---------------------------------------------------------------------------
// Tuple and struct variant bodies (ser_variant.cpp)

// How a tuple variant is written. The Names are borrowed from the model and
// never null.
struct TupleVariantKind {
  struct ExternallyTagged {
    const internals::Name* type_name;
    uint32_t variant_index;
    const internals::Name* variant_name;
  };
  struct Untagged {};

  OneOf<ExternallyTagged, Untagged> value;
};

// How a struct variant is written. The Names are borrowed from the model and
// never null; `tag` is borrowed too.
struct StructVariantKind {
  struct ExternallyTagged {
    uint32_t variant_index;
    const internals::Name* variant_name;
  };
  struct InternallyTagged {
    std::string_view tag;
    const internals::Name* variant_name;
  };
  struct Untagged {};

  OneOf<ExternallyTagged, InternallyTagged, Untagged> value;
};

// Both always give a block.
Fragment serialize_tuple_variant(const TupleVariantKind& context, const Parameters& params,
                                 const Vec<internals::Field>& fields);
// `name` names the struct (or struct variant) towards the serializer.
Fragment serialize_struct_variant(const StructVariantKind& context, const Parameters& params,
                                  const Vec<internals::Field>& fields, const internals::Name& name);
Fragment serialize_struct_variant_with_flatten(const StructVariantKind& context,
                                               const Parameters& params,
                                               const Vec<internals::Field>& fields,
                                               const internals::Name& name);

// The style variant bodies follow: a newtype variant whose field is skipped
// is written as a unit variant. Patterns follow the declared style.
internals::Style effective_style(const internals::Variant& variant);

}  // namespace korvo::ser

namespace korvo {
// Compiled in ser_variant.cpp.
KORVO_ONE_OF_EXTERN(decltype(ser::TupleVariantKind::value))
KORVO_ONE_OF_EXTERN(decltype(ser::StructVariantKind::value))
}  // namespace korvo
