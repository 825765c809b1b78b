/*
 * Supplies the building blocks shared by generated `deserialize` bodies: the body of `visit_seq`,
 * the expressions for absent fields, a wrapper type around a `deserialize_with` function, and
 * closures that turn a read value into an enum variant. `deserialize_seq` ties several of them
 * together, reading one element per field that is not skipped and falling back to the
 * missing-field expressions. The pieces fit together through fixed names in the emitted Rust, such
 * as `__seq`, `__default`, `__wrap` and `__A`. Whoever places a piece must therefore have the
 * names it uses in scope.
 */
#include <string>
#include <utility>

#include "platform/internal_error.h"
#include "platform/optional.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/private.h"

namespace korvo::de {

using internals::Field;
using internals::Style;
using internals::Variant;
namespace attr = internals::attr;

Span covering_span(const FieldSyntax& field) {
  // Takes the span of the first token alone, not one joined over the whole field, so diagnostics
  // point at where the field begins.
  return tokens_of(field).first_span();
}

Span covering_span(const ExpressionPathSyntax& path) {
  return tokens_of(path).first_span();
}

std::string expecting_text(const attr::Container& container_attrs, std::string default_text) {
  // A text set on the container replaces the default completely; nothing is appended to it.
  if (const std::string* expecting = container_attrs.expecting()) return *expecting;
  return default_text;
}

namespace {

// `#p()`, the parentheses at the path, so a wrong signature is reported there.
TokenStream call_default_path(const ExpressionPathSyntax& path) {
  TokenStream call = tokens_of(path);
  call.append(quote_spanned<"()">(covering_span(path)));
  return call;
}

bool container_has_default(const attr::Container& container_attrs) {
  // True for a trait default and for a path, the same two cases in which `deserialize_seq`
  // declares `__default`. The two must stay in step, or the emitted code would name an undeclared
  // variable.
  return !container_attrs.default_().is_none();
}

}  // namespace

// Emits one `let` per field in declaration order, then the constructor call on those bindings
// wrapped in `Ok`. Elements arrive in sequence, so the order of the `let` statements is what
// matches them to fields.
Fragment deserialize_seq(const TokenStream& target_path, const Parameters& params,
                         std::span<const Field> fields, bool is_struct,
                         const attr::Container& container_attrs, std::string_view expecting) {
  size_t deserialized = 0;
  for (const Field& field : fields) {
    if (!field.attrs.skip_deserializing()) ++deserialized;
  }
  // The text counts only the fields that are read: a tuple struct `P` with two of them gives
  // "tuple struct P with 2 elements".
  std::string seq_expecting = deserialized == 1 ? std::string(expecting) + " with 1 element"
                                                : std::string(expecting) + " with " +
                                                      std::to_string(deserialized) + " elements";
  // Applied again because `expecting` may already be the container's custom text, which would
  // otherwise get the element count appended.
  seq_expecting = expecting_text(container_attrs, std::move(seq_expecting));

  Vec<TokenTree> vars;
  Vec<MemberSyntax> members;
  Vec<TokenStream> lets;
  // Counts the elements read so far, while `i` counts declared fields. With the second of three
  // fields skipped, the bindings are `__field0` to `__field2`, but a missing third field reports
  // length 1, as one element came before it.
  size_t index = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    TokenTree var = field_i(i);
    if (field.attrs.skip_deserializing()) {
      // A skipped field still gets a binding, because the constructor needs a value for every
      // field; it consumes no element from the sequence.
      lets.push_back(quote<"let #var = #default;">(
          "var"_a = var, "default"_a = fragment::Expr{expr_is_missing(field, container_attrs)}));
    } else {
      TokenStream visit;
      if (const ExpressionPathSyntax* with = field.attrs.deserialize_with()) {
        DeserializeWithWrapper w = wrap_deserialize_field_with(params, field.ty, *with);
        // The braces give each wrapper its own scope, so several fields can each define a
        // `__DeserializeWith` in the same method. The `map` takes the value out of the wrapper
        // while keeping `None` for an exhausted sequence.
        visit = quote<
            "{ #wrapper _korvo::#private::Option::map("
            "    _korvo::de::SeqAccess::next_element::<#wrapper_type>(&mut __seq)?,"
            "    |__wrap| __wrap.value) }">("wrapper"_a = std::move(w.wrapper),
                                            "private"_a = kPrivate,
                                            "wrapper_type"_a = std::move(w.wrapper_type));
      } else {
        visit = quote_spanned<"_korvo::de::SeqAccess::next_element::<#ty>">(
            covering_span(field.syntax), "ty"_a = field.ty);
        // Kept out of the spanned part: Rust resolves local names by span hygiene, so `__seq` has
        // to match the parameter of the enclosing method, not the field.
        visit.append(quote<"(&mut __seq)?">());
      }
      // `None` means the input ended early. The arm then yields a default or returns an error from
      // the whole method, as `expr_is_missing_seq` decides.
      lets.push_back(quote<"let #var = match #visit {"
                           "  _korvo::#private::Some(__value) => __value,"
                           "  _korvo::#private::None => #missing,"
                           "};">(
          "var"_a = var, "visit"_a = std::move(visit), "private"_a = kPrivate,
          "missing"_a = expr_is_missing_seq(index, field, container_attrs, seq_expecting)));
      ++index;
    }
    vars.push_back(std::move(var));
    members.push_back(field.member);
  }

  TokenStream result;
  if (is_struct) {
    result = quote<"#target_path { #(#members: #vars),* }">("target_path"_a = target_path,
                                                            "members"_a = members, "vars"_a = vars);
  } else {
    result = quote<"#target_path(#(#vars),*)">("target_path"_a = target_path, "vars"_a = vars);
  }
  // The value was built as the local type, but the visitor must return `this_type`, so the
  // conversion goes inside the `Ok`.
  if (params.has_getter) {
    const DeGenerics g = params.generics_with_de_lifetime();
    result = quote<"_korvo::#private::Into::<#this_type #ty_generics>::into(#result)">(
        "private"_a = kPrivate, "this_type"_a = params.this_type, "ty_generics"_a = g.ty_generics,
        "result"_a = std::move(result));
  }

  // Has to precede the field bindings, which may take members out of `__default`. It is built even
  // if no field turns out to need it.
  Optional<TokenStream> default_stmt;
  const attr::Default& container_default = container_attrs.default_();
  if (container_default.is_default()) {
    default_stmt = quote<"let __default: Self::Value = _korvo::#private::Default::default();">(
        "private"_a = kPrivate);
  } else if (const ExpressionPathSyntax* p = container_default.path()) {
    default_stmt =
        quote_spanned<"let __default: Self::Value = #p();">(covering_span(*p), "p"_a = *p);
  }

  return Fragment::block(quote<"#default_stmt #(#lets)* _korvo::#private::Ok(#result)">(
      "default_stmt"_a = std::move(default_stmt), "lets"_a = lets, "private"_a = kPrivate,
      "result"_a = std::move(result)));
}

// The field's own default wins over the container's, and only without either does the code report
// a missing field. The last form names `__A::Error`, so it fits only inside a method with a type
// parameter `__A`, as `visit_seq` has.
Fragment expr_is_missing(const Field& field, const attr::Container& container_attrs) {
  const attr::Default& def = field.attrs.default_();
  if (def.is_default()) {
    TokenStream expr = quote_spanned<"_korvo::#private::Default::default">(
        covering_span(field.syntax), "private"_a = kPrivate);
    expr.append(quote<"()">());
    return Fragment::expr(std::move(expr));
  }
  if (const ExpressionPathSyntax* p = def.path()) return Fragment::expr(call_default_path(*p));
  if (container_has_default(container_attrs)) {
    // Moves just this member out of the container's default value, leaving the others available to
    // later fields.
    return Fragment::expr(quote<"__default.#member">("member"_a = field.member));
  }
  const internals::Name& name = field.attrs.name().deserialize_name();
  if (!field.attrs.deserialize_with()) {
    TokenStream expr = quote_spanned<"_korvo::#private::de::missing_field">(
        covering_span(field.syntax), "private"_a = kPrivate);
    expr.append(quote<"(#name)?">("name"_a = name));
    return Fragment::expr(std::move(expr));
  }
  // With a custom function the helper above is bypassed. A `return` expression has the never type,
  // which fits whatever type the field has.
  return Fragment::expr(quote<"return _korvo::#private::Err("
                              "    <__A::Error as _korvo::de::Error>::missing_field(#name))">(
      "private"_a = kPrivate, "name"_a = name));
}

// Follows the same order of defaults as `expr_is_missing`, but the last resort is a length error
// instead of a missing name, since elements of a sequence are known by position. `index` is the
// number of elements already read, and `expecting` is the full text with its count.
TokenStream expr_is_missing_seq(size_t index, const Field& field,
                                const attr::Container& container_attrs,
                                std::string_view expecting) {
  const attr::Default& def = field.attrs.default_();
  if (def.is_default()) {
    return quote_spanned<"_korvo::#private::Default::default()">(covering_span(field.syntax),
                                                                 "private"_a = kPrivate);
  }
  if (const ExpressionPathSyntax* p = def.path()) return call_default_path(*p);
  if (container_has_default(container_attrs)) {
    return quote<"__default.#member">("member"_a = field.member);
  }
  return quote<
      "return _korvo::#private::Err(_korvo::de::Error::invalid_length(#index, &#expecting))">(
      "private"_a = kPrivate, "index"_a = usize_literal(index),
      "expecting"_a = string_literal(expecting));
}

// Turns a plain function into a type implementing `Deserialize`, so it can be used where the
// runtime asks for a type, as in `next_element::<...>`. The caller must place `wrapper` in the
// same scope as `wrapper_type`, which merely names the struct.
DeserializeWithWrapper wrap_deserialize_with(const Parameters& params, const TokenStream& value_ty,
                                             const ExpressionPathSyntax& deserialize_with) {
  const DeGenerics g = params.generics_with_de_lifetime();
  const LifetimeSyntax de_lifetime = params.de_lifetime();

  // The `?` runs inside the wrapper's own `deserialize`, so a failure of the function leaves
  // through that method's `Result` before a wrapper is built.
  TokenStream value = tokens_of(deserialize_with);
  value.append(quote_spanned<"(#deserializer)?">(
      covering_span(deserialize_with), "deserializer"_a = TokenTree::ident("__deserializer")));

  // The phantom fields let the struct carry all generics of the item even when `value_ty` mentions
  // none of them; Rust would otherwise reject the unused parameters.
  TokenStream wrapper = quote<
      "#[doc(hidden)] struct __DeserializeWith #de_impl_generics #where_clause {"
      "  value: #value_ty,"
      "  phantom: _korvo::#private::PhantomData<#this_type #ty_generics>,"
      "  lifetime: _korvo::#private::PhantomData<&#de_lifetime ()>,"
      "}"
      "#[automatically_derived]"
      "impl #de_impl_generics _korvo::Deserialize<#de_lifetime>"
      "    for __DeserializeWith #de_ty_generics #where_clause {"
      "  fn deserialize<__D>(__deserializer: __D)"
      "      -> _korvo::#private::Result<Self, __D::Error>"
      "  where __D: _korvo::Deserializer<#de_lifetime>, {"
      "    _korvo::#private::Ok(__DeserializeWith {"
      "      value: #value,"
      "      phantom: _korvo::#private::PhantomData,"
      "      lifetime: _korvo::#private::PhantomData,"
      "    })"
      "  }"
      "}">("de_impl_generics"_a = g.de_impl_generics, "where_clause"_a = g.where_clause,
           "value_ty"_a = value_ty, "private"_a = kPrivate, "this_type"_a = params.this_type,
           "ty_generics"_a = g.ty_generics, "de_lifetime"_a = de_lifetime,
           "de_ty_generics"_a = g.de_ty_generics, "value"_a = std::move(value));
  TokenStream wrapper_type =
      quote<"__DeserializeWith #de_ty_generics">("de_ty_generics"_a = g.de_ty_generics);
  return DeserializeWithWrapper{std::move(wrapper), std::move(wrapper_type)};
}

DeserializeWithWrapper wrap_deserialize_field_with(const Parameters& params,
                                                   const TypeSyntax& field_ty,
                                                   const ExpressionPathSyntax& deserialize_with) {
  return wrap_deserialize_with(params, tokens_of(field_ty), deserialize_with);
}

TokenStream unwrap_to_variant_closure(const Parameters& params, const Variant& variant,
                                      bool with_wrapper) {
  TokenStream arg;
  TokenStream wrapper;
  // A wrapped value is reached through `.value`; otherwise the closure receives the content
  // itself, with its type spelled out.
  if (with_wrapper) {
    arg = quote<"__wrap">();
    wrapper = quote<"__wrap.value">();
  } else {
    Vec<TokenStream> type_tokens;
    for (const Field& field : variant.fields) type_tokens.push_back(tokens_of(field.ty));
    // For one field this gives `(T)`, which Rust reads as plain `T` and not as a tuple of one, and
    // for no fields it gives `()`. The single-field cases below therefore use the value whole,
    // without `.0`.
    arg = quote<"__wrap: (#(#types),*)">("types"_a = type_tokens);
    wrapper = quote<"__wrap">();
  }

  Vec<MemberSyntax> members;
  Vec<TokenTree> positions;
  for (size_t i = 0; i < variant.fields.size(); ++i) {
    members.push_back(variant.fields[i].member);
    // A tuple index in Rust, as in `__wrap.0`, must be a plain integer without a type suffix.
    positions.push_back(int_literal(i));
  }

  switch (variant.style) {
    case Style::Struct:
      if (variant.fields.size() == 1) {
        return quote<"|#arg| #this_value::#variant { #member: #wrapper }">(
            "arg"_a = arg, "this_value"_a = params.this_value, "variant"_a = variant.ident,
            "member"_a = members.front(), "wrapper"_a = wrapper);
      }
      // With fields `x: A` and `y: B` and no wrapper this becomes `|__wrap: (A, B)| T::V { x:
      // __wrap.0, y: __wrap.1 }`.
      return quote<"|#arg| #this_value::#variant { #(#members: #wrapper.#positions),* }">(
          "arg"_a = arg, "this_value"_a = params.this_value, "variant"_a = variant.ident,
          "members"_a = members, "wrapper"_a = wrapper, "positions"_a = positions);
    case Style::Tuple:
      // One unnamed field is classed as a newtype when the model is built, so this style never has
      // exactly one field and the positions index a real tuple.
      return quote<"|#arg| #this_value::#variant(#(#wrapper.#positions),*)">(
          "arg"_a = arg, "this_value"_a = params.this_value, "variant"_a = variant.ident,
          "wrapper"_a = wrapper, "positions"_a = positions);
    case Style::Newtype:
      return quote<"|#arg| #this_value::#variant(#wrapper)">(
          "arg"_a = arg, "this_value"_a = params.this_value, "variant"_a = variant.ident,
          "wrapper"_a = wrapper);
    case Style::Unit:
      // The closure keeps its parameter although nothing is taken from it, so callers can map over
      // the result as for the other styles.
      return quote<"|#arg| #this_value::#variant">(
          "arg"_a = arg, "this_value"_a = params.this_value, "variant"_a = variant.ident);
  }
  internal_error("internal error: entered unreachable code");
}

Style effective_style(const Variant& variant) {
  // A newtype variant whose only field is skipped has no content to read, so it is treated like a
  // unit variant. The test for emptiness guards the call to `front`.
  if (variant.style == Style::Newtype && !variant.fields.empty() &&
      variant.fields.front().attrs.skip_deserializing()) {
    return Style::Unit;
  }
  return variant.style;
}

bool has_flatten(std::span<const Field> fields) {
  for (const Field& field : fields) {
    // A skipped field takes nothing from the input, so its flatten attribute has no effect here.
    if (field.attrs.flatten() && !field.attrs.skip_deserializing()) return true;
  }
  return false;
}

}  // namespace korvo::de
