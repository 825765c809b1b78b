#include "src/de/enum_internally.h"

#include <string>
#include <utility>

#include "platform/internal_error.h"
#include "platform/optional.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/de/enum_.h"
#include "src/de/enum_untagged.h"
#include "src/de/struct_.h"
#include "src/fragment.h"
#include "src/private.h"

namespace korvo::de::enum_internally {
namespace {

using internals::Style;
using internals::Variant;

// A unit variant, or a newtype variant whose field is skipped: the buffered
// content must hold nothing but the tag, and the field is filled in from its
// missing-value expression.
Fragment deserialize_unit_variant(const Parameters& params, const Variant& variant,
                                  const internals::attr::Container& container_attrs) {
  Optional<TokenStream> default_value = enum_::skipped_field_value(variant, container_attrs);
  return Fragment::block(
      quote<"_korvo::Deserializer::deserialize_any(__deserializer, "
            "_korvo::#private::de::InternallyTaggedUnitVisitor::new(#type_name, #variant_text))?; "
            "_korvo::#private::Ok(#this_value::#variant_ident #default)">(
          "private"_a = kPrivate, "type_name"_a = string_literal(params.type_name()),
          "variant_text"_a = string_literal(variant.ident.tree.to_string()),
          "this_value"_a = params.this_value, "variant_ident"_a = variant.ident,
          "default"_a = std::move(default_value)));
}

}  // namespace

Fragment deserialize(const Parameters& params, std::span<const Variant> variants,
                     const internals::attr::Container& container_attrs, std::string_view tag) {
  auto [variants_const, variant_id] = enum_::prepare_enum_variant_enum(variants);

  Vec<TokenStream> arms;
  for (size_t i = 0; i < variants.size(); ++i) {
    const Variant& variant = variants[i];
    if (variant.attrs.skip_deserializing()) continue;
    arms.push_back(quote<"__Field::#field => #body">(
        "field"_a = field_i(i), "body"_a = fragment::Match{deserialize_internally_tagged_variant(
                                    params, variant, container_attrs)}));
  }

  const std::string expecting =
      expecting_text(container_attrs, "internally tagged enum " + params.type_name());

  // The second `let` shadows the parameter, so every arm reads the buffer.
  return Fragment::block(
      quote<"#variant_id_items #variants_const "
            "let (__tag, __content) = _korvo::Deserializer::deserialize_any(__deserializer, "
            "_korvo::#private::de::TaggedContentVisitor::<__Field>::new(#tag, #expecting))?; "
            "let __deserializer = "
            "_korvo::#private::de::ContentDeserializer::<__D::Error>::new(__content); "
            "match __tag { #(#arms)* }">(
          "variant_id_items"_a = fragment::Stmts{std::move(variant_id)},
          "variants_const"_a = std::move(variants_const), "private"_a = kPrivate,
          "tag"_a = string_literal(tag), "expecting"_a = string_literal(expecting),
          "arms"_a = arms));
}

Fragment deserialize_internally_tagged_variant(const Parameters& params, const Variant& variant,
                                               const internals::attr::Container& container_attrs) {
  // This test comes before the shape, so a tuple variant with its own function is read by that
  // function and never reaches the error below.
  if (const ExpressionPathSyntax* path = variant.attrs.deserialize_with()) {
    return enum_untagged::deserialize_with_variant(params, variant, *path);
  }
  // A newtype whose field is skipped has to count as a unit here, because the newtype reader
  // called below ignores `skip_deserializing`.
  switch (effective_style(variant)) {
    case Style::Unit:
      return deserialize_unit_variant(params, variant, container_attrs);
    case Style::Newtype:
      // The field's type reads the whole buffered content, not a value nested under some key.
      return enum_untagged::deserialize_newtype_variant(variant.ident, params,
                                                        variant.fields.front());
    case Style::Struct:
      return struct_::deserialize(params, variant.fields, container_attrs,
                                  StructContext::internally_tagged_variant(variant.ident));
    case Style::Tuple:
      internal_error("internal error: entered unreachable code: checked in korvo_derive_internals");
  }
  internal_error("internal error: entered unreachable code");
}

}  // namespace korvo::de::enum_internally
