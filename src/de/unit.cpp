/*
 * Produces the tokens that deserialize a unit struct: a local visitor type, its trait impl, and a
 * closing call that hands an instance to the deserializer. The generics, the expecting message and
 * the visitor instance are computed first and then spliced into one template.
 */
#include "src/de/unit.h"

#include "platform/template.h"
#include "src/de.h"
#include "src/private.h"

namespace korvo::de::unit {

Fragment deserialize(const Parameters& params, const internals::attr::Container& container_attrs) {
  DeGenerics g = params.generics_with_de_lifetime();
  LifetimeSyntax de_lifetime = params.de_lifetime();
  // The built text is a fallback: for a type named Foo it reads "unit struct Foo", unless the
  // container sets its own expecting text.
  TokenTree expecting =
      string_literal(expecting_text(container_attrs, "unit struct " + params.type_name()));
  // The type arguments on marker fix the struct's own parameters, and the added lifetime is left
  // to Rust's inference.
  TokenStream visitor_value = quote<
      "__Visitor { marker: _korvo::#private::PhantomData::<#this_type #ty_generics>, lifetime: "
      "_korvo::#private::PhantomData, }">("private"_a = kPrivate, "this_type"_a = params.this_type,
                                          "ty_generics"_a = g.ty_generics);
  // Rust rejects a struct with an unused type or lifetime parameter, so the marker field uses
  // those of the type and the lifetime field uses the one added for deserializing.
  return Fragment::block(
      quote<
          "#[doc(hidden)] struct __Visitor #de_impl_generics #where_clause { marker: "
          "_korvo::#private::PhantomData<#this_type #ty_generics>, lifetime: "
          "_korvo::#private::PhantomData<&#de_lifetime ()>, } "
          "#[automatically_derived] impl #de_impl_generics _korvo::de::Visitor<#de_lifetime> for "
          "__Visitor #de_ty_generics #where_clause { type Value = #this_type #ty_generics; "
          "fn expecting(&self, __formatter: &mut _korvo::#private::Formatter) -> "
          "_korvo::#private::fmt::Result { _korvo::#private::Formatter::write_str(__formatter, "
          "#expecting) } "
          "#[inline] fn visit_unit<__E>(self) -> _korvo::#private::Result<Self::Value, __E> where "
          "__E: _korvo::de::Error, { _korvo::#private::Ok(#this_value) } } "
          "_korvo::Deserializer::deserialize_unit_struct(__deserializer, #name, #visitor_value, )">(
          "private"_a = kPrivate, "de_impl_generics"_a = g.de_impl_generics,
          "de_ty_generics"_a = g.de_ty_generics, "ty_generics"_a = g.ty_generics,
          "where_clause"_a = g.where_clause, "this_type"_a = params.this_type,
          "this_value"_a = params.this_value, "de_lifetime"_a = de_lifetime,
          "expecting"_a = expecting, "name"_a = container_attrs.name().deserialize_name(),
          "visitor_value"_a = std::move(visitor_value)));
}

}  // namespace korvo::de::unit
