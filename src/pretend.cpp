#include "src/pretend.h"

#include <string>
#include <utility>

#include "platform/generics.h"
#include "platform/template.h"
#include "src/internals/ast.h"
#include "src/private.h"

namespace korvo::pretend {
namespace {

using internals::Container;
using internals::Field;
using internals::Style;
using internals::Variant;

// `__v0`, `__v1`, ... one per field.
Vec<TokenTree> placeholders(size_t n) {
  Vec<TokenTree> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(make_ident("__v" + std::to_string(i)));
  return out;
}

Vec<MemberSyntax> members(const Vec<Field>& fields) {
  Vec<MemberSyntax> out;
  out.reserve(fields.size());
  for (const Field& field : fields) out.push_back(field.member);
  return out;
}

}  // namespace

TokenStream pretend_used(const Container& container, bool is_packed) {
  TokenStream out = pretend_fields_used(container, is_packed);
  out.append(pretend_variants_used(container));
  return out;
}

TokenStream pretend_fields_used(const Container& container, bool is_packed) {
  // The enum test comes first, so the as_struct result below is dereferenced only for data that is
  // not an enum.
  if (const internals::Data::Enum* e = container.data.as_enum()) {
    return pretend_fields_used_enum(container, e->variants);
  }
  const internals::Data::Struct& s = *container.data.as_struct();
  if (s.style == Style::Unit) return {};
  return is_packed ? pretend_fields_used_struct_packed(container, s.fields)
                   : pretend_fields_used_struct(container, s.fields);
}

TokenStream pretend_fields_used_struct(const Container& container, const Vec<Field>& fields) {
  return quote<
      "match _korvo::#private::None::<&#ident #ty_generics> {"
      "  _korvo::#private::Some(#ident { #(#members: #values),* }) => {}"
      "  _ => {}"
      "}">("private"_a = kPrivate, "ident"_a = container.ident,
           "ty_generics"_a = split_generics(container.generics).type_args,
           "members"_a = members(fields), "values"_a = placeholders(fields.size()));
}

TokenStream pretend_fields_used_struct_packed(const Container& container,
                                              const Vec<Field>& fields) {
  return quote<
      "match _korvo::#private::None::<&#ident #ty_generics> {"
      "  _korvo::#private::Some(__v @ #ident { #(#members: _),* }) => {"
      "    #(let _ = _korvo::#private::ptr::addr_of!(__v.#members);)*"
      "  }"
      "  _ => {}"
      "}">("private"_a = kPrivate, "ident"_a = container.ident,
           "ty_generics"_a = split_generics(container.generics).type_args,
           "members"_a = members(fields));
}

TokenStream pretend_fields_used_enum(const Container& container, const Vec<Variant>& variants) {
  Vec<TokenStream> patterns;
  for (const Variant& variant : variants) {
    if (variant.style == Style::Unit) continue;
    patterns.push_back(quote<"#ident::#variant { #(#members: #values),* }">(
        "ident"_a = container.ident, "variant"_a = variant.ident,
        "members"_a = members(variant.fields), "values"_a = placeholders(variant.fields.size())));
  }
  return quote<
      "match _korvo::#private::None::<&#ident #ty_generics> {"
      "  #(_korvo::#private::Some(#patterns) => {})*"
      "  _ => {}"
      "}">("private"_a = kPrivate, "ident"_a = container.ident,
           "ty_generics"_a = split_generics(container.generics).type_args, "patterns"_a = patterns);
}

TokenStream pretend_variants_used(const Container& container) {
  const internals::Data::Enum* e = container.data.as_enum();
  if (!e) return {};
  const ExprArgsView turbofish = split_generics(container.generics).expr_args;
  TokenStream out;
  for (const Variant& variant : e->variants) {
    const Vec<TokenTree> values = placeholders(variant.fields.size());
    TokenStream body;
    switch (variant.style) {
      case Style::Struct:
        body = quote<"{ #(#members: #values),* }">("members"_a = members(variant.fields),
                                                   "values"_a = values);
        break;
      case Style::Tuple:
      case Style::Newtype:
        body = quote<"(#(#values),*)">("values"_a = values);
        break;
      case Style::Unit:
        break;
    }
    quote_into<
        "match _korvo::#private::None {"
        "  _korvo::#private::Some((#(#values,)*)) => {"
        "    let _ = #ident::#variant #turbofish #body;"
        "  }"
        "  _ => {}"
        "}">(out, "private"_a = kPrivate, "values"_a = values, "ident"_a = container.ident,
             "variant"_a = variant.ident, "turbofish"_a = turbofish, "body"_a = std::move(body));
  }
  return out;
}

}  // namespace korvo::pretend
