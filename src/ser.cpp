/*
 * Turns a container model into the tokens of a Serialize impl, or of an inherent serialize
 * function for a remote derive. The entry point hands the front end two callbacks: one records
 * problems, the other generates. Generation first builds a Parameters record, whose constructor
 * also works out the where-clause bounds, then picks one body generator by the container's
 * attributes and shape, and wraps the finished impl. Body generators only read that record. Bounds
 * and bodies must agree: a body that calls Serialize on a generic field whose type got no bound
 * yields code that does not compile.
 */
#include "src/ser.h"

#include <utility>

#include "platform/generics.h"
#include "platform/internal_error.h"
#include "platform/template.h"
#include "src/bound.h"
#include "src/deprecated.h"
#include "src/dummy.h"
#include "src/front.h"
#include "src/pretend.h"
#include "src/private.h"
#include "src/this.h"

namespace korvo::ser {

using internals::Container;
using internals::Ctxt;
using internals::Field;
using internals::Style;
namespace attr = internals::attr;

namespace {

TokenStream generate(const Container& cont) {
  const Parameters params(cont);
  const SplitGenerics split = split_generics(params.bounded_generics);
  // Taken as statements because the body stands inside function braces, in the remote form after
  // the pretend statements.
  fragment::Stmts body{serialize_body(cont, params)};
  Optional<TokenStream> allow_deprecated = deprecated::allow_deprecated(cont.syntax);

  TokenStream impl_block;
  // The remote type may belong to another crate, where implementing the trait is not allowed, so
  // the function goes on the local copy and takes the remote value as an ordinary argument. That
  // argument cannot be called `self`, as its type is not the impl's own, which is why Parameters
  // picks `__self` under the same condition.
  if (const PathSyntax* remote = cont.attrs.remote()) {
    impl_block = quote<
        "#[automatically_derived] #allow_deprecated "
        "impl #impl_generics #ident #ty_generics #where_clause {"
        "  #vis fn serialize<__S>(__self: &#remote #ty_generics, __serializer: __S)"
        "      -> _korvo::#private::Result<__S::Ok, __S::Error>"
        "  where __S: _korvo::Serializer, { #used #body }"
        "}">("allow_deprecated"_a = std::move(allow_deprecated),
             "impl_generics"_a = split.impl_params, "ident"_a = cont.ident,
             "ty_generics"_a = split.type_args, "where_clause"_a = split.where_clause,
             "vis"_a = cont.syntax.vis, "remote"_a = *remote, "private"_a = kPrivate,
             "used"_a = pretend::pretend_used(cont, params.is_packed), "body"_a = std::move(body));
  } else {
    // The body works on the derived type itself here, so there is no separate local copy for
    // pretend_used to cover.
    impl_block = quote<
        "#[automatically_derived] #allow_deprecated "
        "impl #impl_generics _korvo::Serialize for #ident #ty_generics #where_clause {"
        "  fn serialize<__S>(&self, __serializer: __S)"
        "      -> _korvo::#private::Result<__S::Ok, __S::Error>"
        "  where __S: _korvo::Serializer, { #body }"
        "}">("allow_deprecated"_a = std::move(allow_deprecated),
             "impl_generics"_a = split.impl_params, "ident"_a = cont.ident,
             "ty_generics"_a = split.type_args, "where_clause"_a = split.where_clause,
             "private"_a = kPrivate, "body"_a = std::move(body));
  }
  return dummy::wrap_in_const(cont.attrs.custom_korvo_path(), std::move(impl_block));
}

// A newtype struct serializes its one field even when it is marked
// skip_serializing, so that field's type parameters need the bound too.
bool newtype_body_serializes_skipped_field(const Container& cont) {
  // In both cases serialize_body picks another generator before it looks at the struct style, so
  // the newtype body is never produced.
  if (cont.attrs.transparent() || cont.attrs.type_into()) return false;
  const internals::Data::Struct* s = cont.data.as_struct();
  return s && s->style == Style::Newtype;
}

}  // namespace

Result<TokenStream> expand_derive_serialize(ItemSyntax& input) {
  return front::expand(input, internals::Derive::Serialize, precondition,
                       [](const Container& cont) { return generate(cont); });
}

// Records into `cx` and returns normally, so a rejected enum does not keep other problems from
// being recorded too.
void precondition(const Ctxt& cx, const Container& cont) {
  switch (cont.attrs.identifier()) {
    case attr::Identifier::Field:
      cx.error_spanned_by(cont.syntax, "field identifiers cannot be serialized");
      break;
    case attr::Identifier::Variant:
      cx.error_spanned_by(cont.syntax, "variant identifiers cannot be serialized");
      break;
    case attr::Identifier::None:
      break;
  }
}

// The name of the value and the remote flag follow the same test and have to change together:
// generated bodies use self_ident, and it must match the parameter that generate declares.
Parameters::Parameters(const Container& cont)
    : self_ident(TokenTree::ident(cont.attrs.remote() ? "__self" : "self")),
      this_type(this_::this_type(cont)),
      this_value(this_::this_value(cont)),
      bounded_generics(build_generics(cont)),
      remote_impl(cont.attrs.remote() != nullptr),
      is_packed(cont.attrs.is_packed()) {}

// Only the last segment counts, without its arguments: a remote path `a::b::Kind<T>` gives `Kind`.
// This is the source name, not the serialized one from container_name.
std::string Parameters::type_name() const {
  if (this_type.segments.empty()) internal_error("internal error: a type path without segments");
  return this_type.segments.elements.back().ident.tree.to_string();
}

GenericsSyntax build_generics(const Container& cont) {
  GenericsSyntax generics = bound::without_defaults(cont.generics);
  generics = bound::with_where_predicates_from_fields(
      cont, generics, [](const attr::Field& field) { return field.ser_bound(); });
  generics = bound::with_where_predicates_from_variants(
      cont, generics, [](const attr::Variant& variant) { return variant.ser_bound(); });
  // An explicit container bound replaces the inferred ones, because returning here bypasses
  // with_bound. The predicates written on fields and variants were added above and stay.
  if (const attr::Predicates* predicates = cont.attrs.ser_bound()) {
    return bound::with_where_predicates(generics, *predicates);
  }
  // The text comes from the template and not from user input, so a parse failure can only be an
  // internal error.
  Result<PathSyntax> serialize = parse_path(quote<"_korvo::Serialize">(), PathStyle::Type);
  if (!serialize) internal_error("internal error: the Serialize bound does not parse");
  const bool newtype = newtype_body_serializes_skipped_field(cont);
  return bound::with_bound(
      cont, generics,
      [newtype](const attr::Field& field, const attr::Variant* variant) {
        // needs_serialize_bound refuses every skipped field, so this case must be accepted before
        // asking it. For a newtype over `T` whose field is skipped, `T` still takes part in the
        // bounds, unless the field has its own serialize_with or bound.
        if (newtype && field.skip_serializing() && !field.serialize_with() && !field.ser_bound()) {
          return true;
        }
        return needs_serialize_bound(field, variant);
      },
      *serialize);
}

bool needs_serialize_bound(const attr::Field& field, const attr::Variant* variant) {
  if (field.skip_serializing() || field.serialize_with() || field.ser_bound()) return false;
  // A variant's attributes cover all its fields. With serialize_with on the variant, its fields go
  // to that function, so their types need no inferred bound.
  if (variant) {
    return !variant->skip_serializing() && !variant->serialize_with() && !variant->ser_bound();
  }
  return true;
}

Fragment serialize_body(const Container& cont, const Parameters& params) {
  const attr::Container& attrs = cont.attrs;
  // Transparent and into apply whatever the data shape, so they are tested before enum and struct.
  // newtype_body_serializes_skipped_field repeats these two tests and must follow a change here.
  if (attrs.transparent()) return serialize_transparent(cont, params);
  if (const TypeSyntax* into = attrs.type_into()) return serialize_into(params, *into);
  if (const internals::Data::Enum* e = cont.data.as_enum()) {
    return serialize_enum(params, e->variants, attrs);
  }
  const internals::Data::Struct& s = *cont.data.as_struct();
  switch (s.style) {
    case Style::Struct:
      return serialize_struct(params, s.fields, attrs);
    case Style::Tuple:
      return serialize_tuple_struct(params, s.fields, attrs);
    case Style::Newtype:
      return serialize_newtype_struct(params, s.fields.front(), attrs);
    case Style::Unit:
      return serialize_unit_struct(attrs);
  }
  internal_error("internal error: entered unreachable code");
}

// Conversion consumes its argument while the body has only a reference, so the value is cloned
// first. With `Wire` as the target, the generated code needs the type to be Clone and to convert
// into `Wire`; the result is a temporary borrowed for the call.
Fragment serialize_into(const Parameters& params, const TypeSyntax& into) {
  return Fragment::block(quote<"_korvo::Serialize::serialize("
                               "  &_korvo::#private::Into::<#into>::into("
                               "      _korvo::#private::Clone::clone(#self_ident)),"
                               "  __serializer)">("private"_a = kPrivate, "into"_a = into,
                                                  "self_ident"_a = params.self_ident));
}

Fragment serialize_transparent(const Container& cont, const Parameters& params) {
  const internals::Data::Struct* s = cont.data.as_struct();
  if (!s) internal_error("internal error: entered unreachable code");
  const Field* field = nullptr;
  for (const Field& f : s->fields) {
    if (f.attrs.transparent()) {
      field = &f;
      break;
    }
  }
  if (!field) internal_error("internal error: entered unreachable code: no transparent field");

  TokenStream path;
  // Both choices are called in the same way, with a reference and then the serializer, so one
  // template below serves them.
  if (const ExpressionPathSyntax* with = field->attrs.serialize_with()) {
    path = tokens_of(*with);
  } else {
    // Placed at the field so that a missing Serialize impl is reported there and not at the
    // derive.
    path = quote_spanned<"_korvo::Serialize::serialize">(covering_span(field->syntax));
  }
  // A remote field with a getter is read through it (the field itself may be
  // private), and a packed field is copied out, since it cannot be borrowed
  // in place. Every other field is borrowed directly.
  TokenStream access;
  if (params.remote_impl && field->attrs.getter()) {
    access = get_member(params, *field, field->member);
  } else if (params.is_packed) {
    // The inner braces make a temporary copy and the reference points to that, as in `&{self.x}`.
    access = quote<"&{#self_ident.#member}">("self_ident"_a = params.self_ident,
                                             "member"_a = field->member);
  } else {
    access = quote<"&#self_ident.#member">("self_ident"_a = params.self_ident,
                                           "member"_a = field->member);
  }
  return Fragment::block(quote<"#path(#access, __serializer)">("path"_a = std::move(path),
                                                               "access"_a = std::move(access)));
}

Span covering_span(const FieldSyntax& field) {
  return tokens_of(field).first_span();
}

Span covering_span(const ExpressionPathSyntax& path) {
  return tokens_of(path).first_span();
}

const internals::Name& container_name(const internals::attr::Container& container_attrs) {
  return container_attrs.name().serialize_name();
}

// An empty list gives false, the same as a list where every field is skipped.
bool any_serialized(const Vec<internals::Field>& fields) {
  for (const internals::Field& field : fields) {
    if (!field.attrs.skip_serializing()) return true;
  }
  return false;
}

}  // namespace korvo::ser
