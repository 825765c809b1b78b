#include "src/de/enum_externally.h"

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

namespace korvo::de::enum_externally {
namespace {

using internals::Field;
using internals::Style;
using internals::Variant;

// One arm of the visitor's match over `EnumAccess::variant`.
TokenStream variant_arm(const Parameters& params, const Variant& variant, size_t index,
                        const internals::attr::Container& container_attrs) {
  // `index` counts skipped variants too: with the second of three variants skipped, the arms use
  // `field_i(0)` and `field_i(2)`. The arms are later joined with no separator, so the `Match`
  // form has to supply whatever ends an arm.
  return quote<"_korvo::#private::Ok((__Field::#field, __variant)) => #body">(
      "private"_a = kPrivate, "field"_a = field_i(index),
      "body"_a =
          fragment::Match{deserialize_externally_tagged_variant(params, variant, container_attrs)});
}

}  // namespace

Fragment deserialize(const Parameters& params, std::span<const Variant> variants,
                     const internals::attr::Container& container_attrs) {
  const DeGenerics generics = params.generics_with_de_lifetime();
  const LifetimeSyntax de_lifetime = params.de_lifetime();
  const std::string expecting = expecting_text(container_attrs, "enum " + params.type_name());
  auto [variants_const, variant_id] = enum_::prepare_enum_variant_enum(variants);

  Vec<TokenStream> arms;
  for (size_t i = 0; i < variants.size(); ++i) {
    if (variants[i].attrs.skip_deserializing()) continue;
    arms.push_back(variant_arm(params, variants[i], i, container_attrs));
  }

  // With nothing to deserialize `__Field` is uninhabited, so the match on it
  // is empty rather than one arm short.
  TokenStream variant_match;
  if (arms.empty()) {
    variant_match = quote<
        "_korvo::#private::Result::map(_korvo::de::EnumAccess::variant::<__Field>(__data), "
        "|(__impossible, _)| match __impossible {})">("private"_a = kPrivate);
  } else {
    variant_match = quote<
        "match _korvo::de::EnumAccess::variant(__data) { #(#arms)* "
        "_korvo::#private::Err(__err) => _korvo::#private::Err(__err), }">("private"_a = kPrivate,
                                                                           "arms"_a = arms);
  }

  return Fragment::block(
      quote<"#variant_id_items "
            "#[doc(hidden)] struct __Visitor #de_impl_generics #where_clause { "
            "marker: _korvo::#private::PhantomData<#this_type #ty_generics>, "
            "lifetime: _korvo::#private::PhantomData<&#de_lifetime ()>, } "
            "#[automatically_derived] impl #de_impl_generics _korvo::de::Visitor<#de_lifetime> "
            "for __Visitor #de_ty_generics #where_clause { "
            "type Value = #this_type #ty_generics; "
            "fn expecting(&self, __formatter: &mut _korvo::#private::Formatter) "
            "-> _korvo::#private::fmt::Result { "
            "_korvo::#private::Formatter::write_str(__formatter, #expecting) } "
            "fn visit_enum<__A>(self, __data: __A) "
            "-> _korvo::#private::Result<Self::Value, __A::Error> "
            "where __A: _korvo::de::EnumAccess<#de_lifetime>, { #variant_match } } "
            "#variants_const "
            "_korvo::Deserializer::deserialize_enum(__deserializer, #container_name, VARIANTS, "
            "__Visitor { marker: _korvo::#private::PhantomData::<#this_type #ty_generics>, "
            "lifetime: _korvo::#private::PhantomData, },)">(
          "variant_id_items"_a = fragment::Stmts{std::move(variant_id)}, "private"_a = kPrivate,
          "de_impl_generics"_a = generics.de_impl_generics,
          "where_clause"_a = generics.where_clause, "this_type"_a = params.this_type,
          "ty_generics"_a = generics.ty_generics, "de_lifetime"_a = de_lifetime,
          "de_ty_generics"_a = generics.de_ty_generics, "expecting"_a = string_literal(expecting),
          "variant_match"_a = std::move(variant_match),
          "variants_const"_a = std::move(variants_const),
          "container_name"_a = container_attrs.name().deserialize_name()));
}

Fragment deserialize_externally_tagged_variant(const Parameters& params, const Variant& variant,
                                               const internals::attr::Container& container_attrs) {
  // The user's function reads the whole content as one value, whatever the
  // variant's shape.
  if (const ExpressionPathSyntax* with = variant.attrs.deserialize_with()) {
    // `VariantAccess` is given a type to read, not a function, so the user's function is wrapped
    // in a generated type. The closure then turns that wrapper into the enum value.
    auto [wrapper, wrapper_type, unwrap_closure] =
        wrap_deserialize_variant_with(params, variant, *with);
    return Fragment::block(
        quote<"#wrapper _korvo::#private::Result::map("
              "_korvo::de::VariantAccess::newtype_variant::<#wrapper_type>(__variant), "
              "#unwrap_closure)">("wrapper"_a = std::move(wrapper), "private"_a = kPrivate,
                                  "wrapper_type"_a = std::move(wrapper_type),
                                  "unwrap_closure"_a = std::move(unwrap_closure)));
  }
  // This switches on the declared style, unlike the internally tagged and untagged readers, which
  // use `effective_style`. A newtype whose field is skipped therefore still goes to the newtype
  // reader, which handles the skip itself.
  switch (variant.style) {
    case Style::Unit:
      // The `?` leaves the enclosing generated function on error, so the block must sit in a
      // function that returns a matching `Result`.
      return Fragment::block(quote<"_korvo::de::VariantAccess::unit_variant(__variant)?; "
                                   "_korvo::#private::Ok(#this_value::#variant_ident)">(
          "private"_a = kPrivate, "this_value"_a = params.this_value,
          "variant_ident"_a = variant.ident));
    case Style::Newtype:
      return deserialize_externally_tagged_newtype_variant(variant.ident, params,
                                                           variant.fields.front(), container_attrs);
    case Style::Tuple:
      return tuple::deserialize(params, variant.fields, container_attrs,
                                TupleContext::externally_tagged_variant(variant.ident));
    case Style::Struct:
      return struct_::deserialize(params, variant.fields, container_attrs,
                                  StructContext::externally_tagged_variant(variant.ident));
  }
  internal_error("internal error: entered unreachable code");
}

Fragment deserialize_externally_tagged_newtype_variant(
    const SyntaxToken& variant_ident, const Parameters& params, const Field& field,
    const internals::attr::Container& container_attrs) {
  // A skipped field leaves nothing to read: the variant arrives as a unit.
  if (field.attrs.skip_deserializing()) {
    // The unit read comes first, so the missing-value expression runs only once the input has been
    // accepted. For a variant `A` the result has the form `Ok(Enum::A(<default>))`.
    return Fragment::block(quote<"_korvo::de::VariantAccess::unit_variant(__variant)?; "
                                 "_korvo::#private::Ok(#this_value::#variant_ident(#default))">(
        "private"_a = kPrivate, "this_value"_a = params.this_value,
        "variant_ident"_a = variant_ident,
        "default"_a = fragment::Expr{expr_is_missing(field, container_attrs)}));
  }
  if (const ExpressionPathSyntax* with = field.attrs.deserialize_with()) {
    // Here the wrapper holds just the field's type, so the closure can pass `__wrapper.value`
    // straight to the variant's constructor.
    DeserializeWithWrapper w = wrap_deserialize_field_with(params, field.ty, *with);
    return Fragment::block(
        quote<"#wrapper _korvo::#private::Result::map("
              "_korvo::de::VariantAccess::newtype_variant::<#wrapper_type>(__variant), "
              "|__wrapper| #this_value::#variant_ident(__wrapper.value))">(
            "wrapper"_a = std::move(w.wrapper), "private"_a = kPrivate,
            "wrapper_type"_a = std::move(w.wrapper_type), "this_value"_a = params.this_value,
            "variant_ident"_a = variant_ident));
  }
  // The call path carries the field's span, so a compiler error about the field's type points at
  // the field in the user's enum.
  const TokenStream read = quote_spanned<"_korvo::de::VariantAccess::newtype_variant::<#field_ty>">(
      covering_span(field.syntax), "field_ty"_a = field.ty);
  return Fragment::expr(
      quote<"_korvo::#private::Result::map(#read(__variant), #this_value::#variant_ident)">(
          "private"_a = kPrivate, "read"_a = read, "this_value"_a = params.this_value,
          "variant_ident"_a = variant_ident));
}

std::tuple<TokenStream, TokenStream, TokenStream> wrap_deserialize_variant_with(
    const Parameters& params, const Variant& variant,
    const ExpressionPathSyntax& deserialize_with) {
  Vec<TokenStream> types;
  types.reserve(variant.fields.size());
  for (const Field& field : variant.fields) {
    TokenStream ty;
    emit_tokens(ty, field.ty);
    types.push_back(std::move(ty));
  }
  // A newtype's one type in parentheses is that type, not a 1-tuple.
  const TokenStream value_ty = quote<"(#(#types),*)">("types"_a = types);
  DeserializeWithWrapper w = wrap_deserialize_with(params, value_ty, deserialize_with);
  return {std::move(w.wrapper), std::move(w.wrapper_type),
          unwrap_to_variant_closure(params, variant, true)};
}

}  // namespace korvo::de::enum_externally
