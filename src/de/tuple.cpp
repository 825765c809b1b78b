/*
 * Builds, as Rust tokens, the code that reads a tuple-shaped value: a local `__Visitor` type
 * followed by the call that passes this visitor on. `deserialize` first prepares the pieces
 * (constructor path, expecting text, optional newtype method, body of `visit_seq`) and then
 * splices them into one block. The kind in the context decides the path, the default message,
 * whether the newtype method exists and which call ends the block. That call has to stand last,
 * because its result is the value of the block.
 */
#include "src/de/tuple.h"

#include <string>
#include <utility>

#include "platform/internal_error.h"
#include "platform/template.h"
#include "src/de.h"
#include "src/private.h"

namespace korvo::de::tuple {

using internals::Field;

namespace {

// `#build_path`, or `#build_path::#variant` inside an enum.
TokenStream target_path_of(const Parameters& params, const TupleContext& context) {
  // With a getter the value is first built as the local type; the code that uses this path then
  // converts it with `Into`.
  TokenStream build =
      params.has_getter ? tokens_of(params.local_ident) : tokens_of(params.this_value);
  // Has to return before the next line, since `variant` is null for this kind and would be
  // dereferenced there.
  if (context.kind == TupleContext::Kind::Tuple) return build;
  return quote<"#build::#variant">("build"_a = std::move(build), "variant"_a = *context.variant);
}

}  // namespace

TokenStream deserialize_newtype_struct(const TokenStream& target_path, const Parameters& params,
                                       const Field& field) {
  TokenStream head;
  if (const ExpressionPathSyntax* with = field.attrs.deserialize_with()) {
    // `__e` stays at the call site inside the path's parentheses.
    head = quote<"#path #args">(
        "path"_a = *with,
        "args"_a = quote_spanned<"(#e)?">(covering_span(*with), "e"_a = TokenTree::ident("__e")));
  } else {
    // The trait path carries the field's span, so a field type without a `Deserialize` impl is
    // reported at the field.
    head =
        quote<"#path(__e)?">("path"_a = quote_spanned<"<#ty as _korvo::Deserialize>::deserialize">(
                                 covering_span(field.syntax), "ty"_a = field.ty));
  }
  DeGenerics g = params.generics_with_de_lifetime();
  TokenStream result = quote<"#target_path(__field0)">("target_path"_a = target_path);
  if (params.has_getter) {
    result = quote<"_korvo::#private::Into::<#this_type #ty_generics>::into(#result)">(
        "private"_a = kPrivate, "this_type"_a = params.this_type, "ty_generics"_a = g.ty_generics,
        "result"_a = std::move(result));
  }
  // For `struct W(T)` the body comes out as `let __field0: T = <T as
  // _korvo::Deserialize>::deserialize(__e)?;` and then `Ok(W(__field0))`. The explicit type on
  // `__field0` also settles what a generic `deserialize_with` function returns.
  return quote<
      "#[inline] fn visit_newtype_struct<__E>(self, __e: __E) -> "
      "_korvo::#private::Result<Self::Value, __E::Error> where __E: "
      "_korvo::Deserializer<#de_lifetime>, { let __field0: #ty = #value; "
      "_korvo::#private::Ok(#result) }">(
      "private"_a = kPrivate, "de_lifetime"_a = params.de_lifetime(), "ty"_a = field.ty,
      "value"_a = std::move(head), "result"_a = std::move(result));
}

Fragment deserialize(const Parameters& params, std::span<const Field> fields,
                     const internals::attr::Container& container_attrs, TupleContext context) {
  // `has_flatten` passes over skipped fields, so only a flattened field that would really be read
  // throws here.
  if (has_flatten(fields)) internal_error("tuples and tuple variants cannot have flatten fields");

  // The length announced to the deserializer. Skipped fields have no element in the input: three
  // fields with the middle one skipped announce 2, though the constructor still takes three
  // values.
  size_t count = 0;
  for (const Field& field : fields) {
    if (!field.attrs.skip_deserializing()) ++count;
  }
  DeGenerics g = params.generics_with_de_lifetime();
  LifetimeSyntax de_lifetime = params.de_lifetime();
  TokenStream target_path = target_path_of(params, context);

  std::string default_text =
      context.kind == TupleContext::Kind::Tuple
          ? "tuple struct " + params.type_name()
          : "tuple variant " + params.type_name() + "::" + context.variant->tree.to_string();
  std::string expecting = expecting_text(container_attrs, std::move(default_text));

  // Tests the number of declared fields, not `count`: a struct of two fields with one skipped has
  // a count of 1 but still goes through `deserialize_tuple_struct`.
  bool newtype = context.kind == TupleContext::Kind::Tuple && fields.size() == 1;
  Optional<TokenStream> visit_newtype_struct;
  if (newtype) visit_newtype_struct = deserialize_newtype_struct(target_path, params, fields[0]);

  // `Stmts` splices the block without braces, as the method template below supplies them. The
  // `false` selects parentheses rather than named members for the constructor.
  fragment::Stmts seq_body{
      deserialize_seq(target_path, params, fields, false, container_attrs, expecting)};
  // With nothing to read, the body never touches the sequence, and an unused `mut` binding would
  // draw a compiler warning in the user's crate.
  TokenStream seq_param = count > 0 ? quote<"mut __seq">() : single_tree(TokenTree::ident("_"));

  TokenStream visitor_value = quote<
      "__Visitor { marker: _korvo::#private::PhantomData::<#this_type #ty_generics>, lifetime: "
      "_korvo::#private::PhantomData, }">("private"_a = kPrivate, "this_type"_a = params.this_type,
                                          "ty_generics"_a = g.ty_generics);
  TokenTree count_lit = usize_literal(count);
  TokenStream entry_call;
  // The variant kind reads from `__variant` and the other two from `__deserializer`, so the
  // surrounding code must have bound the matching name.
  switch (context.kind) {
    case TupleContext::Kind::Tuple:
      if (newtype) {
        entry_call = quote<
            "_korvo::Deserializer::deserialize_newtype_struct(__deserializer, #name, "
            "#visitor_value)">("name"_a = container_attrs.name().deserialize_name(),
                               "visitor_value"_a = std::move(visitor_value));
      } else {
        entry_call = quote<
            "_korvo::Deserializer::deserialize_tuple_struct(__deserializer, #name, #count, "
            "#visitor_value)">("name"_a = container_attrs.name().deserialize_name(),
                               "count"_a = count_lit, "visitor_value"_a = std::move(visitor_value));
      }
      break;
    case TupleContext::Kind::ExternallyTaggedVariant:
      entry_call =
          quote<"_korvo::de::VariantAccess::tuple_variant(__variant, #count, #visitor_value)">(
              "count"_a = count_lit, "visitor_value"_a = std::move(visitor_value));
      break;
    case TupleContext::Kind::UntaggedVariant:
      entry_call =
          quote<"_korvo::Deserializer::deserialize_tuple(__deserializer, #count, #visitor_value)">(
              "count"_a = count_lit, "visitor_value"_a = std::move(visitor_value));
      break;
  }

  // Rust rejects a struct with unused type or lifetime parameters, so the two `PhantomData` fields
  // put the item's generics and the deserializer lifetime to use.
  return Fragment::block(
      quote<"#[doc(hidden)] struct __Visitor #de_impl_generics #where_clause { marker: "
            "_korvo::#private::PhantomData<#this_type #ty_generics>, lifetime: "
            "_korvo::#private::PhantomData<&#de_lifetime ()>, } "
            "#[automatically_derived] impl #de_impl_generics _korvo::de::Visitor<#de_lifetime> for "
            "__Visitor #de_ty_generics #where_clause { type Value = #this_type #ty_generics; "
            "fn expecting(&self, __formatter: &mut _korvo::#private::Formatter) -> "
            "_korvo::#private::fmt::Result { _korvo::#private::Formatter::write_str(__formatter, "
            "#expecting) } "
            "#visit_newtype_struct "
            "#[inline] fn visit_seq<__A>(self, #seq_param: __A) -> "
            "_korvo::#private::Result<Self::Value, __A::Error> where __A: "
            "_korvo::de::SeqAccess<#de_lifetime>, { #seq_body } } "
            "#entry_call">("private"_a = kPrivate, "de_impl_generics"_a = g.de_impl_generics,
                           "de_ty_generics"_a = g.de_ty_generics, "ty_generics"_a = g.ty_generics,
                           "where_clause"_a = g.where_clause, "this_type"_a = params.this_type,
                           "de_lifetime"_a = de_lifetime, "expecting"_a = string_literal(expecting),
                           "visit_newtype_struct"_a = std::move(visit_newtype_struct),
                           "seq_param"_a = std::move(seq_param), "seq_body"_a = std::move(seq_body),
                           "entry_call"_a = std::move(entry_call)));
}

}  // namespace korvo::de::tuple
