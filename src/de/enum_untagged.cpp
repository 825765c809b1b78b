#include "src/de/enum_untagged.h"

#include <string>
#include <utility>

#include "platform/internal_error.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/de/enum_.h"
#include "src/de/struct_.h"
#include "src/de/tuple.h"
#include "src/fragment.h"
#include "src/private.h"

namespace korvo::de::enum_untagged {
namespace {

using internals::Field;
using internals::Style;
using internals::Variant;

// A unit variant, or a newtype variant whose field is skipped: matched
// against what the runtime's unit visitor accepts, the field filled in from
// its missing-value expression.
Fragment deserialize_unit_variant(const Parameters& params, const Variant& variant,
                                  const internals::attr::Container& container_attrs) {
  Optional<TokenStream> default_value = enum_::skipped_field_value(variant, container_attrs);
  return Fragment::expr(
      quote<
          "match _korvo::Deserializer::deserialize_any(__deserializer, "
          "_korvo::#private::de::UntaggedUnitVisitor::new(#type_name, #variant_text)) { "
          "_korvo::#private::Ok(()) => _korvo::#private::Ok(#this_value::#variant_ident #default), "
          "_korvo::#private::Err(__err) => _korvo::#private::Err(__err), }">(
          "private"_a = kPrivate, "type_name"_a = string_literal(params.type_name()),
          "variant_text"_a = string_literal(variant.ident.tree.to_string()),
          "this_value"_a = params.this_value, "variant_ident"_a = variant.ident,
          "default"_a = default_value));
}

}  // namespace

Fragment deserialize(const Parameters& params, std::span<const Variant> variants,
                     const internals::attr::Container& container_attrs,
                     Optional<TokenStream> tagged_attempt) {
  Vec<fragment::Expr> attempts;
  attempts.reserve(variants.size());
  for (const Variant& variant : variants) {
    if (variant.attrs.skip_deserializing()) continue;
    attempts.push_back(fragment::Expr{deserialize_variant(params, variant, container_attrs)});
  }

  const std::string message = expecting_text(
      container_attrs, "data did not match any variant of untagged enum " + params.type_name());

  return Fragment::block(
      quote<"let __content = _korvo::de::DeserializeSeed::deserialize("
            "_korvo::#private::de::ContentVisitor::new(), __deserializer)?; "
            "let __deserializer = _korvo::#private::de::ContentRefDeserializer::<__D::Error>::new("
            "&__content); "
            "#tagged_attempt "
            "#(if let _korvo::#private::Ok(__ok) = #attempts { return _korvo::#private::Ok(__ok); "
            "})* "
            "_korvo::#private::Err(_korvo::de::Error::custom(#message))">(
          "private"_a = kPrivate, "tagged_attempt"_a = std::move(tagged_attempt),
          "attempts"_a = attempts, "message"_a = string_literal(message)));
}

Fragment deserialize_variant(const Parameters& params, const Variant& variant,
                             const internals::attr::Container& container_attrs) {
  // The variant's own function takes precedence over its shape, so the fields' attributes are not
  // consulted by this dispatch.
  if (const ExpressionPathSyntax* path = variant.attrs.deserialize_with()) {
    return deserialize_with_variant(params, variant, *path);
  }
  switch (effective_style(variant)) {
    case Style::Unit:
      return deserialize_unit_variant(params, variant, container_attrs);
    case Style::Newtype:
      return deserialize_newtype_variant(variant.ident, params, variant.fields.front());
    case Style::Tuple:
      return tuple::deserialize(params, variant.fields, container_attrs,
                                TupleContext::untagged_variant(variant.ident));
    case Style::Struct:
      return struct_::deserialize(params, variant.fields, container_attrs,
                                  StructContext::untagged_variant(variant.ident));
  }
  internal_error("internal error: entered unreachable code");
}

Fragment deserialize_newtype_variant(const SyntaxToken& variant_ident, const Parameters& params,
                                     const Field& field) {
  if (const ExpressionPathSyntax* path = field.attrs.deserialize_with()) {
    // The annotation fixes the success type to the field's type, which a generic user function may
    // need for inference, and leaves the error type to be inferred.
    return Fragment::block(
        quote<"let __value: _korvo::#private::Result<#field_ty, _> = #path(__deserializer); "
              "_korvo::#private::Result::map(__value, #this_value::#variant_ident)">(
            "private"_a = kPrivate, "field_ty"_a = field.ty, "path"_a = *path,
            "this_value"_a = params.this_value, "variant_ident"_a = variant_ident));
  }
  // The field's span is put on this path so that a missing `Deserialize` implementation is
  // reported at the field.
  const TokenStream read = quote_spanned<"<#field_ty as _korvo::Deserialize>::deserialize">(
      covering_span(field.syntax), "field_ty"_a = field.ty);
  return Fragment::expr(
      quote<"_korvo::#private::Result::map(#read(__deserializer), #this_value::#variant_ident)">(
          "private"_a = kPrivate, "read"_a = read, "this_value"_a = params.this_value,
          "variant_ident"_a = variant_ident));
}

Fragment deserialize_with_variant(const Parameters& params, const Variant& variant,
                                  const ExpressionPathSyntax& path) {
  // No wrapper type is needed as in the externally tagged case, because the deserializer is at
  // hand and the function can be called on it. `false` therefore asks for a closure over the bare
  // value.
  return Fragment::block(
      quote<"_korvo::#private::Result::map(#path(__deserializer), #unwrap_closure)">(
          "private"_a = kPrivate, "path"_a = path,
          "unwrap_closure"_a = unwrap_to_variant_closure(params, variant, false)));
}

}  // namespace korvo::de::enum_untagged
