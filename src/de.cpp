/*
 * Generates the deserialize function of an item, as a Deserialize impl or, for a remote type, as
 * an inherent function. expand_derive_deserialize hands the preconditions and generate to
 * front::expand; generate computes one Parameters, gets the body from deserialize_body and quotes
 * the impl around it. Parameters works out the borrowed lifetimes before the generics, because the
 * inferred bounds name the lifetime chosen there. The wrappers that print impl and type generics
 * hold a pointer to the Parameters, which must outlive them.
 */
#include "src/de.h"

#include <string>
#include <utility>

#include "platform/internal_error.h"
#include "platform/one_of_members.h"
#include "platform/optional.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/bound.h"
#include "src/de/enum_.h"
#include "src/de/identifier.h"
#include "src/de/struct_.h"
#include "src/de/tuple.h"
#include "src/de/unit.h"
#include "src/deprecated.h"
#include "src/dummy.h"
#include "src/front.h"
#include "src/internals/ungroup.h"
#include "src/pretend.h"
#include "src/private.h"
#include "src/this.h"

namespace korvo::de {

using internals::Container;
using internals::Ctxt;
using internals::Field;
using internals::Style;
namespace attr = internals::attr;

TokenTree field_i(size_t i) {
  return TokenTree::ident("__field" + std::to_string(i));
}

namespace {

TokenStream generate(const Container& cont) {
  const Parameters params(cont);
  // g points back at params, so params has to live until the quotes below have printed the
  // generics.
  const DeGenerics g = params.generics_with_de_lifetime();
  fragment::Stmts body{deserialize_body(cont, params)};
  const LifetimeSyntax de_lifetime = params.de_lifetime();
  Optional<TokenStream> allow_deprecated = deprecated::allow_deprecated(cont.syntax);

  TokenStream impl_block;
  // With a remote path the function returns the remote type and not Self, which does not fit the
  // Deserialize trait. It therefore goes into an inherent impl on the local type and takes over
  // the item's visibility.
  if (const PathSyntax* remote = cont.attrs.remote()) {
    impl_block = quote<
        "#[automatically_derived] #allow_deprecated "
        "impl #de_impl_generics #ident #ty_generics #where_clause {"
        "  #vis fn deserialize<__D>(__deserializer: __D)"
        "      -> _korvo::#private::Result<#remote #ty_generics, __D::Error>"
        "  where __D: _korvo::Deserializer<#de_lifetime>, { #used #body }"
        "}">("allow_deprecated"_a = std::move(allow_deprecated),
             "de_impl_generics"_a = g.de_impl_generics, "ident"_a = cont.ident,
             "ty_generics"_a = g.ty_generics, "where_clause"_a = g.where_clause,
             "vis"_a = cont.syntax.vis, "private"_a = kPrivate, "remote"_a = *remote,
             "de_lifetime"_a = de_lifetime,
             "used"_a = pretend::pretend_used(cont, params.is_packed), "body"_a = std::move(body));
  } else {
    impl_block = quote<
        "#[automatically_derived] #allow_deprecated "
        "impl #de_impl_generics _korvo::Deserialize<#de_lifetime> for #ident #ty_generics"
        "    #where_clause {"
        "  fn deserialize<__D>(__deserializer: __D)"
        "      -> _korvo::#private::Result<Self, __D::Error>"
        "  where __D: _korvo::Deserializer<#de_lifetime>, { #body }"
        "}">("allow_deprecated"_a = std::move(allow_deprecated),
             "de_impl_generics"_a = g.de_impl_generics, "de_lifetime"_a = de_lifetime,
             "ident"_a = cont.ident, "ty_generics"_a = g.ty_generics,
             "where_clause"_a = g.where_clause, "private"_a = kPrivate, "body"_a = std::move(body));
  }
  return dummy::wrap_in_const(cont.attrs.custom_korvo_path(), std::move(impl_block));
}

// The tokens come from templates in this code and not from the user, so a parse failure is an
// internal error instead of a diagnostic.
PathSyntax bound_path(const TokenStream& tokens) {
  Result<PathSyntax> path = parse_path(tokens, PathStyle::Type);
  if (!path) internal_error("internal error: a generated bound does not parse");
  return std::move(*path);
}

}  // namespace

// ---------------------------------------------------------------------------
// Driver

Result<TokenStream> expand_derive_deserialize(ItemSyntax& input) {
  return front::expand(input, internals::Derive::Deserialize, precondition,
                       [](const Container& cont) { return generate(cont); });
}

// The first check does not stop the second, so one item can be reported for both.
void precondition(const Ctxt& cx, const Container& cont) {
  precondition_sized(cx, cont);
  precondition_no_de_lifetime(cx, cont);
}

void precondition_sized(const Ctxt& cx, const Container& cont) {
  const internals::Data::Struct* s = cont.data.as_struct();
  // Rust allows an unsized field only in last place, so looking at the last one is enough. Enums
  // and structs without fields have nothing to check.
  if (!s || s->fields.empty()) return;
  if (internals::ungroup(s->fields.back().ty).is<TypeSlice>()) {
    cx.error_spanned_by(cont.syntax, "cannot deserialize a dynamically sized struct");
  }
}

void precondition_no_de_lifetime(const Ctxt& cx, const Container& cont) {
  // With a static borrow the impl uses `'static` and declares no `'de`, so a parameter of that
  // name does not clash.
  if (borrowed_lifetimes(cont).is_static_borrow()) return;
  for (const ParamSyntax& param : cont.generics.params.elements) {
    const LifetimeParam* lp = param.lifetime();
    if (lp && lp->lifetime.to_string() == "'de") {
      cx.error_spanned_by(lp->lifetime,
                          "cannot deserialize when there is a lifetime parameter called 'de");
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Lifetimes and parameters

LifetimeSyntax BorrowedLifetimes::de_lifetime() const {
  return LifetimeSyntax::make(is_static_borrow() ? "static" : "de");
}

// Gives nothing for a static borrow, plain `'de` when no lifetime is borrowed, and `'de: 'a + 'b`
// when fields borrow `'a` and `'b`: the input must live at least as long as what is borrowed from
// it.
Optional<ParamSyntax> BorrowedLifetimes::de_lifetime_param() const {
  const Set* lifetimes = set();
  if (!lifetimes) return nullopt;
  LifetimeParam param;
  param.lifetime = LifetimeSyntax::make("de");
  // The colon is set only when bounds follow, so an empty set prints `'de` and not `'de:`.
  if (!lifetimes->empty()) param.colon = SyntaxToken::punct(':');
  for (const LifetimeSyntax& lifetime : *lifetimes) {
    param.bounds.push(lifetime, SyntaxToken::punct('+'));
  }
  return ParamSyntax{{}, std::move(param)};
}

namespace {

// `param` first, then the generics' own parameters.
void prepend_param(GenericsSyntax& generics, ParamSyntax param) {
  auto& list = generics.params;
  // A list that already has elements needs a comma after the new first one; an empty list must not
  // get one.
  if (!list.elements.empty()) {
    list.separators.insert(list.separators.begin(), SyntaxToken::punct(','));
  }
  list.elements.insert(list.elements.begin(), std::move(param));
}

}  // namespace

// Prints the parameters as declared by the impl, such as `<'de: 'a, 'a, T>`. The lifetime is added
// to a copy, so the shared bounded_generics stay without it for the other users.
void emit_tokens(TokenStream& out, const DeImplGenerics& g) {
  if (!g.params) internal_error("internal error: impl generics without parameters");
  GenericsSyntax generics = g.params->bounded_generics;
  if (Optional<ParamSyntax> de = g.params->borrowed_lifetimes.de_lifetime_param()) {
    prepend_param(generics, std::move(*de));
  }
  emit_tokens(out, split_generics(generics).impl_params);
}

void emit_tokens(TokenStream& out, const DeTypeGenerics& g) {
  if (!g.params) internal_error("internal error: type generics without parameters");
  de_type_generics_to_tokens(g.params->bounded_generics, g.params->borrowed_lifetimes, out);
}

// Prints arguments and not declarations, so `'de` goes in without its bounds, as in `<'de, 'a,
// T>`. The generics are taken by value because prepend_param changes them.
void de_type_generics_to_tokens(GenericsSyntax generics, const BorrowedLifetimes& borrowed,
                                TokenStream& out) {
  // Asked just for presence: with a static borrow there is no `'de` parameter, and naming one here
  // would not match the impl.
  if (borrowed.de_lifetime_param()) {
    LifetimeParam de;
    de.lifetime = LifetimeSyntax::make("de");
    prepend_param(generics, ParamSyntax{{}, std::move(de)});
  }
  emit_tokens(out, split_generics(generics).type_args);
}

Parameters::Parameters(const Container& cont)
    : local_ident(cont.ident),
      this_type(this_::this_type(cont)),
      this_value(this_::this_value(cont)),
      has_getter(cont.data.has_getter()),
      is_packed(cont.attrs.is_packed()) {
  // The qualifier is needed because the member of the same name hides the function. This line must
  // come before the next, which reads its result.
  borrowed_lifetimes = de::borrowed_lifetimes(cont);
  bounded_generics = build_generics(cont, borrowed_lifetimes);
}

// For a path such as `a::b::S` this is `S`, without arguments.
std::string Parameters::type_name() const {
  if (this_type.segments.empty()) internal_error("internal error: a type path without segments");
  return this_type.segments.elements.back().ident.tree.to_string();
}

// The first two parts point to this object and are printed later; the plain type arguments are
// split from the bounded generics and carry no `'de`.
DeGenerics Parameters::generics_with_de_lifetime() const {
  const SplitGenerics split = split_generics(bounded_generics);
  return DeGenerics{DeImplGenerics{this}, DeTypeGenerics{this}, split.type_args,
                    split.where_clause};
}

BorrowedLifetimes borrowed_lifetimes(const Container& cont) {
  BorrowedLifetimes::Set lifetimes;
  for (const Field& field : cont.data.all_fields()) {
    // A skipped field reads nothing from the input, so its lifetimes put no demand on `'de`.
    if (field.attrs.skip_deserializing()) continue;
    for (const LifetimeSyntax& lifetime : field.attrs.borrowed_lifetimes()) {
      lifetimes.insert(lifetime);
    }
  }
  // One `'static` among the lifetimes settles the whole result: borrowing `'a` and `'static` gives
  // the static form, as `'static` outlives `'a` anyway.
  for (const LifetimeSyntax& lifetime : lifetimes) {
    if (lifetime.to_string() == "'static") {
      return BorrowedLifetimes(BorrowedLifetimes::StaticBorrow{});
    }
  }
  return BorrowedLifetimes(std::move(lifetimes));
}

// Adds predicates in a fixed order: those written on fields, those written on variants, then
// either the container's own or the inferred ones. The steps build on each other's result, so
// their order is the order in the printed where clause.
GenericsSyntax build_generics(const Container& cont, const BorrowedLifetimes& borrowed) {
  GenericsSyntax generics = bound::without_defaults(cont.generics);
  generics = bound::with_where_predicates_from_fields(
      cont, generics, [](const attr::Field& field) { return field.de_bound(); });
  generics = bound::with_where_predicates_from_variants(
      cont, generics, [](const attr::Variant& variant) { return variant.de_bound(); });
  // Bounds written on the container replace all inference, but the field and variant predicates
  // gathered above are kept.
  if (const attr::Predicates* predicates = cont.attrs.de_bound()) {
    return bound::with_where_predicates(generics, *predicates);
  }
  const PathSyntax default_path =
      bound_path(quote<"_korvo::#private::Default">("private"_a = kPrivate));
  // A default on the container asks for `S<T>: Default` as a whole and not for `T: Default`.
  if (cont.attrs.default_().is_default()) {
    generics = bound::with_self_bound(cont, generics, default_path);
  }
  generics = bound::with_bound(cont, generics, needs_deserialize_bound,
                               bound_path(quote<"_korvo::Deserialize<#de_lifetime>">(
                                   "de_lifetime"_a = borrowed.de_lifetime())));
  // A second pass with another filter, so one parameter can get both bounds: a field `a: T` with a
  // plain default gives `T: Deserialize<'de>` and then `T: Default`.
  return bound::with_bound(cont, generics, requires_default, default_path);
}

// Bounds are inferred just for fields that go through their type's own Deserialize impl. A bound
// written on the field or its variant turns inference off for it, even when its list is empty,
// since the test is for null.
bool needs_deserialize_bound(const attr::Field& field, const attr::Variant* variant) {
  if (field.skip_deserializing() || field.deserialize_with() || field.de_bound()) return false;
  if (variant) {
    return !variant->skip_deserializing() && !variant->deserialize_with() && !variant->de_bound();
  }
  return true;
}

// A default given as a path is a function call and needs no Default impl, so it does not count.
bool requires_default(const attr::Field& field, const attr::Variant*) {
  return field.default_().is_default();
}

// ---------------------------------------------------------------------------
// Bodies chosen by the driver

Fragment deserialize_body(const Container& cont, const Parameters& params) {
  const attr::Container& attrs = cont.attrs;
  if (attrs.transparent()) return deserialize_transparent(cont, params);
  if (const TypeSyntax* from = attrs.type_from()) return deserialize_from(*from);
  if (const TypeSyntax* try_from = attrs.type_try_from()) return deserialize_try_from(*try_from);
  if (attrs.identifier() != attr::Identifier::None) {
    const internals::Data::Enum* e = cont.data.as_enum();
    if (!e) {
      internal_error("internal error: entered unreachable code: checked in korvo_derive_internals");
    }
    return identifier::deserialize_custom(params, e->variants, attrs);
  }
  if (const internals::Data::Enum* e = cont.data.as_enum()) {
    return enum_::deserialize(params, e->variants, attrs);
  }
  // Enums have returned above, so the data is a struct here and the pointer is not null.
  const internals::Data::Struct& s = *cont.data.as_struct();
  switch (s.style) {
    case Style::Struct:
      return struct_::deserialize(params, s.fields, attrs, StructContext::struct_());
    case Style::Tuple:
    case Style::Newtype:
      return tuple::deserialize(params, s.fields, attrs, TupleContext::tuple());
    case Style::Unit:
      return unit::deserialize(params, attrs);
  }
  internal_error("internal error: entered unreachable code");
}

// Deserializes the one transparent field from the whole input and builds the struct around the
// result. For `struct W<T, U> { inner: T, mark: PhantomData<U> }` the closure makes `inner` from
// `__transparent` and `mark` from a fresh PhantomData.
Fragment deserialize_transparent(const Container& cont, const Parameters& params) {
  const internals::Data::Struct* s = cont.data.as_struct();
  if (!s) internal_error("internal error: entered unreachable code");
  const Field* transparent = nullptr;
  for (const Field& f : s->fields) {
    if (f.attrs.transparent()) {
      transparent = &f;
      break;
    }
  }
  if (!transparent) {
    internal_error("internal error: entered unreachable code: no transparent field");
  }

  TokenStream path;
  if (const ExpressionPathSyntax* with = transparent->attrs.deserialize_with()) {
    path = tokens_of(*with);
  } else {
    // The path carries the span of the field, so a compile error about a missing impl points there
    // and not at the derive.
    path = quote_spanned<"_korvo::Deserialize::deserialize">(covering_span(transparent->syntax));
  }

  // Two parallel lists, filled in step: the template pairs the n-th member with the n-th value.
  Vec<MemberSyntax> members;
  Vec<TokenStream> values;
  for (const Field& f : s->fields) {
    members.push_back(f.member);
    const attr::Default& def = f.attrs.default_();
    // Compared by address, so exactly the field found above receives the deserialized value.
    if (&f == transparent) {
      values.push_back(quote<"__transparent">());
    } else if (def.is_default()) {
      values.push_back(quote<"_korvo::#private::Default::default()">("private"_a = kPrivate));
    } else if (const ExpressionPathSyntax* p = def.path()) {
      TokenStream call = tokens_of(*p);
      call.append(quote_spanned<"()">(covering_span(*p)));
      values.push_back(std::move(call));
    } else {
      // A field with neither role nor default must be a PhantomData; for another type the
      // generated code does not compile.
      values.push_back(quote<"_korvo::#private::PhantomData">("private"_a = kPrivate));
    }
  }
  return Fragment::block(quote<"_korvo::#private::Result::map(#path(__deserializer),"
                               "    |__transparent| #this_value { #(#members: #values),* })">(
      "private"_a = kPrivate, "path"_a = std::move(path), "this_value"_a = params.this_value,
      "members"_a = members, "values"_a = values));
}

// From cannot fail, so map is enough, and errors can come only from deserializing the source type.
Fragment deserialize_from(const TypeSyntax& from) {
  return Fragment::block(
      quote<"_korvo::#private::Result::map(<#ty as _korvo::Deserialize>::deserialize("
            "__deserializer), _korvo::#private::From::from)">("private"_a = kPrivate,
                                                              "ty"_a = from));
}

// The conversion can fail as well, hence and_then; its error is turned into the deserializer's
// error type through Error::custom.
Fragment deserialize_try_from(const TypeSyntax& try_from) {
  return Fragment::block(
      quote<"_korvo::#private::Result::and_then(<#ty as _korvo::Deserialize>::deserialize("
            "__deserializer), |v| _korvo::#private::TryFrom::try_from(v)"
            ".map_err(_korvo::de::Error::custom))">("private"_a = kPrivate, "ty"_a = try_from));
}

}  // namespace korvo::de

namespace korvo {
// The forms of the borrowed lifetimes, compiled once, here.
KORVO_ONE_OF_MEMBERS(de::BorrowedLifetimes::Forms)
}  // namespace korvo
