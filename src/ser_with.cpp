// The wrapper values that hand fields to a user's serialize_with function
// wherever a body expects a reference to something Serialize.

#include <utility>

#include "platform/generics.h"
#include "platform/template.h"
#include "src/bound.h"
#include "src/field_i.h"
#include "src/private.h"
#include "src/ser.h"

namespace korvo::ser {
namespace {

// A borrowed type that prints as the type.
struct TypeRef {
  // Borrowed, not owned: the node has to outlive each quote that prints it.
  const TypeSyntax* ty;
};

// Lets a list of TypeRef stand in a quote where type tokens are wanted; the qualified call reaches
// the overload for the syntax node itself.
void emit_tokens(TokenStream& out, const TypeRef& x) {
  korvo::emit_tokens(out, *x.ty);
}

// `#serialize_with(self.values.0, ..., __s)`: the argument list at the path's
// span, except `self`, the indices and `__s`.
TokenStream call_with_values(const ExpressionPathSyntax& serialize_with, size_t count) {
  const Span span = covering_span(serialize_with);
  TokenStream args;
  // With a count of 2 the arguments come out as `self.values.0, self.values.1, __s`, and with 0 as
  // `__s` alone. Each round ends in a comma, so the serializer can follow directly.
  for (size_t n = 0; n < count; ++n) {
    quote_spanned_into<"#self_kw.values.#n,">(args, span, "self_kw"_a = TokenTree::ident("self"),
                                              "n"_a = int_literal(n));
  }
  args.push(TokenTree::ident("__s"));
  TokenStream call = tokens_of(serialize_with);
  call.push(TokenTree::group(Delimiter::Parenthesis, std::move(args), span));
  return call;
}

}  // namespace

// The two lists run in parallel: type n describes what expression n refers to, and each expression
// must already be a reference, since it fills a `&'__a` slot of the tuple.
TokenStream wrap_serialize_with(const Parameters& params,
                                const ExpressionPathSyntax& serialize_with,
                                const Vec<const TypeSyntax*>& wrapped_types,
                                const Vec<TokenStream>& wrapped_exprs) {
  const SplitGenerics split = split_generics(params.bounded_generics);
  // Without values the struct would have no field that uses `'__a`, and Rust rejects an unused
  // lifetime parameter, so the plain generics are kept.
  const GenericsSyntax wrapper_generics =
      wrapped_exprs.empty() ? params.bounded_generics
                            : bound::with_lifetime_bound(params.bounded_generics, "'__a");
  const SplitGenerics wrapper = split_generics(wrapper_generics);
  Vec<TypeRef> types;
  types.reserve(wrapped_types.size());
  for (const TypeSyntax* ty : wrapped_types) types.push_back(TypeRef{ty});

  // The PhantomData field names the type with its generics, because the wrapped types may not
  // mention all of them and Rust rejects unused type parameters too. The comma inside the
  // repetition makes a single value a real one-element tuple, so `self.values.0` works there as
  // well.
  return quote<
      "&{"
      "  #[doc(hidden)]"
      "  struct __SerializeWith #wrapper_impl_params #where_clause {"
      "    values: (#(&'__a #wrapped_types, )*),"
      "    phantom: _korvo::#private::PhantomData<#this_type #ty_generics>,"
      "  }"
      "  #[automatically_derived]"
      "  impl #wrapper_impl_params _korvo::Serialize for __SerializeWith #wrapper_type_args"
      "      #where_clause {"
      "    fn serialize<__S>(&self, __s: __S) -> _korvo::#private::Result<__S::Ok, __S::Error>"
      "    where __S: _korvo::Serializer, { #call }"
      "  }"
      "  __SerializeWith {"
      "    values: (#(#wrapped_exprs, )*),"
      "    phantom: _korvo::#private::PhantomData::<#this_type #ty_generics>,"
      "  }"
      "}">("wrapper_impl_params"_a = wrapper.impl_params, "where_clause"_a = split.where_clause,
           "wrapped_types"_a = types, "private"_a = kPrivate, "this_type"_a = params.this_type,
           "ty_generics"_a = split.type_args, "wrapper_type_args"_a = wrapper.type_args,
           "call"_a = call_with_values(serialize_with, wrapped_exprs.size()),
           "wrapped_exprs"_a = wrapped_exprs);
}

TokenStream wrap_serialize_field_with(const Parameters& params, const TypeSyntax& field_ty,
                                      const ExpressionPathSyntax& serialize_with,
                                      const TokenStream& field_expr) {
  return wrap_serialize_with(params, serialize_with, {&field_ty}, {field_expr});
}

TokenStream wrap_serialize_variant_with(const Parameters& params,
                                        const ExpressionPathSyntax& serialize_with,
                                        const internals::Variant& variant) {
  Vec<const TypeSyntax*> types;
  Vec<TokenStream> exprs;
  types.reserve(variant.fields.size());
  exprs.reserve(variant.fields.size());
  for (size_t i = 0; i < variant.fields.size(); ++i) {
    // No field is filtered out here, so the user's function gets skipped ones too.
    const internals::Field& field = variant.fields[i];
    types.push_back(&field.ty);
    // A named field is passed by a binding of its own name, a positional one by the name from
    // field_i, so the code around the wrapper must bind the same names, as references.
    if (const SyntaxToken* ident = field.member.ident()) {
      exprs.push_back(tokens_of(*ident));
    } else {
      TokenStream binding;
      binding.push(de::field_i(i));
      exprs.push_back(std::move(binding));
    }
  }
  return wrap_serialize_with(params, serialize_with, types, exprs);
}

}  // namespace korvo::ser
