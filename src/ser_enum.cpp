// The match over an enum's variants and the arm bodies of the four tagging
// styles.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "platform/generics.h"
#include "platform/internal_error.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/bound.h"
#include "src/field_i.h"
#include "src/fragment.h"
#include "src/private.h"
#include "src/ser.h"

namespace korvo::ser {
namespace {

using internals::Field;
using internals::Name;
using internals::Style;
using internals::Variant;
using internals::attr::TagType;

// The name that goes to the output. Patterns and error texts use variant.ident instead.
const Name& variant_name(const Variant& variant) {
  return variant.attrs.name().serialize_name();
}

// The binding of a newtype variant's field, wrapped when the field has its
// own serialize_with.
TokenStream newtype_field_expr(const Parameters& params, const Field& field) {
  // The same name that variant_pattern binds with `ref` for a newtype variant, so the expression
  // is already a reference and needs no `&`. The two places must keep using field_i(0).
  TokenStream binding;
  binding.push(de::field_i(0));
  const ExpressionPathSyntax* with = field.attrs.serialize_with();
  if (with == nullptr) return binding;
  return wrap_serialize_field_with(params, field.ty, *with, binding);
}

// `(..)`, `{ .. }` or nothing: matches a variant without binding its fields.
TokenStream ignore_fields_pattern(Style style) {
  // Serves the arms of skipped variants, which read no field. `(..)` matches any number of
  // positions, so one form covers both newtype and tuple variants.
  switch (style) {
    case Style::Struct:
      return quote<"{ .. }">();
    case Style::Tuple:
    case Style::Newtype:
      return quote<"(..)">();
    case Style::Unit:
      break;
  }
  return {};
}

// The arm pattern, which binds every field by reference.
TokenStream variant_pattern(const Parameters& params, const Variant& variant) {
  // Goes by the declared style and not by effective_style: a newtype variant with a skipped field
  // is written as a unit, but a bare `E::A` would not match it.
  switch (variant.style) {
    case Style::Unit:
      return quote<"#this_value::#ident">("this_value"_a = params.this_value,
                                          "ident"_a = variant.ident);
    case Style::Newtype:
      // The match is on `*self`, a borrowed value, so its fields cannot be moved out; `ref`
      // borrows them in place.
      return quote<"#this_value::#ident(ref #binding)">("this_value"_a = params.this_value,
                                                        "ident"_a = variant.ident,
                                                        "binding"_a = de::field_i(0));
    case Style::Tuple: {
      Vec<TokenTree> bindings;
      bindings.reserve(variant.fields.size());
      // Skipped fields are bound too, so a binding's number is the field's position. Three fields
      // give `(ref __field0, ref __field1, ref __field2)`, and the last keeps its number if the
      // middle one is skipped.
      for (size_t i = 0; i < variant.fields.size(); ++i) bindings.push_back(de::field_i(i));
      return quote<"#this_value::#ident(#(ref #bindings),*)">(
          "this_value"_a = params.this_value, "ident"_a = variant.ident, "bindings"_a = bindings);
    }
    // Each binding takes the field's own name, as in `E::A { ref x, ref y }`, so the body reads
    // the fields by those names.
    case Style::Struct: {
      Vec<MemberSyntax> members;
      members.reserve(variant.fields.size());
      for (const Field& field : variant.fields) members.push_back(field.member);
      return quote<"#this_value::#ident { #(ref #members),* }">(
          "this_value"_a = params.this_value, "ident"_a = variant.ident, "members"_a = members);
    }
  }
  internal_error("internal error: entered unreachable code");
}

}  // namespace

Fragment serialize_enum(const Parameters& params, const Vec<Variant>& variants,
                        const internals::attr::Container& container_attrs) {
  // Must come before the loop, which narrows each index to 32 bits. A count of exactly u32::MAX
  // still passes, and the highest index is then u32::MAX - 1.
  if (static_cast<uint64_t>(variants.size()) > std::numeric_limits<uint32_t>::max()) {
    internal_error("assertion failed: variants.len() as u64 <= u64::from(u32::MAX)");
  }
  Vec<TokenStream> arms;
  // One more than the variants, for the catch-all arm that may follow.
  arms.reserve(variants.size() + 1);
  for (size_t i = 0; i < variants.size(); ++i) {
    // The index is the position among all declared variants, skipped ones included: with A, B and
    // C where B is skipped, C is still 2. Leaving skipped variants out of the count would change
    // the index written for those after them.
    arms.push_back(
        serialize_variant(params, variants[i], static_cast<uint32_t>(i), container_attrs));
  }
  // Rust requires a catch-all arm when matching a non-exhaustive enum of another crate, whose
  // later variants the local copy cannot list. It has to be pushed last, because a plain binding
  // matches everything and would hide the arms after it.
  if (container_attrs.remote() != nullptr && container_attrs.non_exhaustive()) {
    arms.push_back(quote<"ref unrecognized => _korvo::#private::Err(_korvo::ser::Error::custom("
                         "_korvo::#private::ser::CannotSerializeVariant(unrecognized))),">(
        "private"_a = kPrivate));
  }
  // An enum without variants gives a match without arms.
  return Fragment::expr(quote<"match *#self_ident { #(#arms)* }">(
      "self_ident"_a = params.self_ident, "arms"_a = arms));
}

TokenStream serialize_variant(const Parameters& params, const Variant& variant,
                              uint32_t variant_index,
                              const internals::attr::Container& container_attrs) {
  // The match must still cover a skipped variant, so it gets an arm that fails at run time. The
  // text is built from source identifiers: variant B of E gives "the enum variant E::B cannot be
  // serialized".
  if (variant.attrs.skip_serializing()) {
    const std::string message = "the enum variant " + params.type_name() +
                                "::" + variant.ident.tree.to_string() + " cannot be serialized";
    return quote<
        "#this_value::#ident #fields_pat => "
        "_korvo::#private::Err(_korvo::ser::Error::custom(#msg)),">(
        "this_value"_a = params.this_value, "ident"_a = variant.ident,
        "fields_pat"_a = ignore_fields_pattern(variant.style), "private"_a = kPrivate,
        "msg"_a = string_literal(message));
  }

  Fragment body;
  const TagType& tag = container_attrs.tag();
  // The variant's own untagged mark wins over the container's tagging style, so it is tested
  // before the switch.
  if (variant.attrs.untagged()) {
    body = serialize_untagged_variant(params, variant, container_attrs);
  } else {
    // The tag name is read only for the internal and adjacent styles, and the content name only
    // for the adjacent one. The index goes only to the external and adjacent generators.
    switch (tag.kind()) {
      case TagType::Kind::External:
        body = serialize_externally_tagged_variant(params, variant, variant_index, container_attrs);
        break;
      case TagType::Kind::Internal:
        body = serialize_internally_tagged_variant(params, variant, container_attrs, tag.tag());
        break;
      case TagType::Kind::Adjacent:
        body = serialize_adjacently_tagged_variant(params, variant, container_attrs, variant_index,
                                                   tag.tag(), tag.content());
        break;
      case TagType::Kind::Untagged:
        body = serialize_untagged_variant(params, variant, container_attrs);
        break;
    }
  }
  // The generators return either an expression or a block; fragment::Match gives both the form an
  // arm needs, so they need not agree on one kind.
  return quote<"#case => #body">("case"_a = variant_pattern(params, variant),
                                 "body"_a = fragment::Match{std::move(body)});
}

Fragment serialize_externally_tagged_variant(const Parameters& params, const Variant& variant,
                                             uint32_t variant_index,
                                             const internals::attr::Container& container_attrs) {
  const Name& type_name = container_name(container_attrs);
  const Name& name = variant_name(variant);
  const TokenTree index = u32_literal(variant_index);

  // Comes before the style is looked at: whatever the variant's shape, its fields go into one
  // wrapper, which is written as the content of a newtype variant.
  if (const ExpressionPathSyntax* with = variant.attrs.serialize_with()) {
    return Fragment::expr(quote<"_korvo::Serializer::serialize_newtype_variant(__serializer, "
                                "#type_name, #variant_index, #variant_name, #wrapper,)">(
        "type_name"_a = type_name, "variant_index"_a = index, "variant_name"_a = name,
        "wrapper"_a = wrap_serialize_variant_with(params, *with, variant)));
  }
  // A newtype variant whose field is skipped arrives here as Unit, so the Newtype case can use its
  // field without testing for the skip.
  switch (effective_style(variant)) {
    case Style::Unit:
      return Fragment::expr(quote<"_korvo::Serializer::serialize_unit_variant(__serializer, "
                                  "#type_name, #variant_index, #variant_name,)">(
          "type_name"_a = type_name, "variant_index"_a = index, "variant_name"_a = name));
    case Style::Newtype: {
      const Field& field = variant.fields.front();
      // The function path carries the field's span, so an unmet trait bound is reported at the
      // field. The arguments keep the default span.
      return Fragment::expr(quote<"#func(__serializer, #type_name, #variant_index, "
                                  "#variant_name, #field_expr,)">(
          "func"_a = quote_spanned<"_korvo::Serializer::serialize_newtype_variant">(
              covering_span(field.syntax)),
          "type_name"_a = type_name, "variant_index"_a = index, "variant_name"_a = name,
          "field_expr"_a = newtype_field_expr(params, field)));
    }
    case Style::Tuple:
      // The kind holds pointers to the Names. `type_name` and `name` are references into the
      // model, so these addresses do not point to locals of this function.
      return serialize_tuple_variant(
          TupleVariantKind{TupleVariantKind::ExternallyTagged{&type_name, variant_index, &name}},
          params, variant.fields);
    case Style::Struct:
      // This kind has no slot for the type name, which goes as the last argument instead.
      return serialize_struct_variant(
          StructVariantKind{StructVariantKind::ExternallyTagged{variant_index, &name}}, params,
          variant.fields, type_name);
  }
  internal_error("internal error: entered unreachable code");
}

Fragment serialize_internally_tagged_variant(const Parameters& params, const Variant& variant,
                                             const internals::attr::Container& container_attrs,
                                             std::string_view tag) {
  const Name& type_name = container_name(container_attrs);
  const Name& name = variant_name(variant);
  const TokenTree tag_lit = string_literal(tag);

  // The helper gets two kinds of names: the enum and variant identifiers as written in the source,
  // and the tag with the serialized variant name, which make up the tag entry.
  if (const ExpressionPathSyntax* with = variant.attrs.serialize_with()) {
    return Fragment::expr(quote<"_korvo::#private::ser::serialize_tagged_newtype(__serializer, "
                                "#enum_text, #variant_ident_text, #tag, #variant_name, #wrapper,)">(
        "private"_a = kPrivate, "enum_text"_a = string_literal(params.type_name()),
        "variant_ident_text"_a = string_literal(variant.ident.tree.to_string()), "tag"_a = tag_lit,
        "variant_name"_a = name,
        "wrapper"_a = wrap_serialize_variant_with(params, *with, variant)));
  }
  switch (effective_style(variant)) {
    // The variant becomes a struct with the tag as its only entry. With tag "type" and variant
    // name "Stop", a JSON serializer would write {"type":"Stop"}. The length 1 has to equal the
    // number of serialize_field calls.
    case Style::Unit:
      return Fragment::block(quote<"let mut __struct = _korvo::Serializer::serialize_struct("
                                   "__serializer, #type_name, 1)?; "
                                   "_korvo::ser::SerializeStruct::serialize_field("
                                   "&mut __struct, #tag, #variant_name)?; "
                                   "_korvo::ser::SerializeStruct::end(__struct)">(
          "type_name"_a = type_name, "tag"_a = tag_lit, "variant_name"_a = name));
    case Style::Newtype: {
      const Field& field = variant.fields.front();
      // The tag, the variant name and the field go to the helper in one call, because the tag
      // entry belongs inside the field's own output and cannot be written separately before it.
      return Fragment::expr(quote<"#func(__serializer, #enum_text, #variant_ident_text, #tag, "
                                  "#variant_name, #field_expr,)">(
          "func"_a = quote_spanned<"_korvo::#private::ser::serialize_tagged_newtype">(
              covering_span(field.syntax), "private"_a = kPrivate),
          "enum_text"_a = string_literal(params.type_name()),
          "variant_ident_text"_a = string_literal(variant.ident.tree.to_string()),
          "tag"_a = tag_lit, "variant_name"_a = name,
          "field_expr"_a = newtype_field_expr(params, field)));
    }
    // The elements of a tuple have no names, so there is no place for a tag entry beside them.
    // Reaching this case is a broken invariant, hence the throw.
    case Style::Tuple:
      internal_error("internal error: entered unreachable code: checked in korvo_derive_internals");
    case Style::Struct:
      // Passes the raw tag text and not `tag_lit`, since the kind borrows a string_view and the
      // callee makes its own tokens.
      return serialize_struct_variant(
          StructVariantKind{StructVariantKind::InternallyTagged{tag, &name}}, params,
          variant.fields, type_name);
  }
  internal_error("internal error: entered unreachable code");
}

Fragment serialize_untagged_variant(const Parameters& params, const Variant& variant,
                                    const internals::attr::Container& container_attrs) {
  // The wrapper stands for the whole variant and is serialized directly, with nothing around it
  // that names the variant.
  if (const ExpressionPathSyntax* with = variant.attrs.serialize_with()) {
    return Fragment::expr(quote<"_korvo::Serialize::serialize(#wrapper, __serializer)">(
        "wrapper"_a = wrap_serialize_variant_with(params, *with, variant)));
  }
  switch (effective_style(variant)) {
    case Style::Unit:
      // Neither name nor index is written, so two unit variants of an untagged enum give the same
      // output.
      return Fragment::expr(quote<"_korvo::Serializer::serialize_unit(__serializer)">());
    case Style::Newtype: {
      const Field& field = variant.fields.front();
      // Here the value comes first and the serializer second, the reverse of the tagged calls,
      // because this is Serialize::serialize and not a Serializer method.
      return Fragment::expr(quote<"#func(#field_expr, __serializer)">(
          "func"_a = quote_spanned<"_korvo::Serialize::serialize">(covering_span(field.syntax)),
          "field_expr"_a = newtype_field_expr(params, field)));
    }
    case Style::Tuple:
      return serialize_tuple_variant(TupleVariantKind{TupleVariantKind::Untagged{}}, params,
                                     variant.fields);
    case Style::Struct:
      // The struct is reported under the container's name, whereas the adjacently tagged form
      // passes the variant's name for its content.
      return serialize_struct_variant(StructVariantKind{StructVariantKind::Untagged{}}, params,
                                      variant.fields, container_name(container_attrs));
  }
  internal_error("internal error: entered unreachable code");
}

// Writes a struct of two entries, the tag and then the content. Unit and newtype variants are
// finished inside the switch and return. The other shapes, and any variant with serialize_with,
// only set `inner` and go on to the wrapper type built at the end.
Fragment serialize_adjacently_tagged_variant(const Parameters& params, const Variant& variant,
                                             const internals::attr::Container& container_attrs,
                                             uint32_t variant_index, std::string_view tag,
                                             std::string_view content) {
  const Name& type_name = container_name(container_attrs);
  const Name& name = variant_name(variant);
  // The value of the tag entry carries the variant's index as well as its name. The template
  // already includes the `&`, so it can be put in as a ready argument of serialize_field.
  const TokenStream variant_info = quote<
      "&_korvo::#private::ser::AdjacentlyTaggedEnumVariant {"
      "  enum_name: #type_name,"
      "  variant_index: #variant_index,"
      "  variant_name: #variant_name,"
      "}">("private"_a = kPrivate, "type_name"_a = type_name,
           "variant_index"_a = u32_literal(variant_index), "variant_name"_a = name);
  const TokenTree tag_lit = string_literal(tag);

  // Statements or an expression that use `__serializer` and the field bindings. They end up inside
  // the wrapper's serialize function, where these names mean the wrapper's own serializer and the
  // fields unpacked from it.
  Fragment inner;
  const ExpressionPathSyntax* with = variant.attrs.serialize_with();
  if (with != nullptr) {
    inner = Fragment::expr(quote<"_korvo::Serialize::serialize(#wrapper, __serializer)">(
        "wrapper"_a = wrap_serialize_variant_with(params, *with, variant)));
  } else {
    switch (effective_style(variant)) {
      case Style::Unit:
        // Without content there is no second entry, so the length is 1: with tag "t", variant A
        // gives {"t":"A"} in JSON.
        return Fragment::block(quote<"let mut __struct = _korvo::Serializer::serialize_struct("
                                     "    __serializer, #type_name, 1)?;"
                                     "_korvo::ser::SerializeStruct::serialize_field("
                                     "    &mut __struct, #tag, #variant_info)?;"
                                     "_korvo::ser::SerializeStruct::end(__struct)">(
            "type_name"_a = type_name, "tag"_a = tag_lit, "variant_info"_a = variant_info));
      case Style::Newtype: {
        const Field& field = variant.fields.front();
        // A single field is already one value, so it can be the content itself without a wrapper
        // type. With tag "t" and content "c", A(5) gives {"t":"A","c":5} in JSON. Both calls use
        // `?`, so the first error ends the function before `end` is reached.
        return Fragment::block(quote<"let mut __struct = _korvo::Serializer::serialize_struct("
                                     "    __serializer, #type_name, 2)?;"
                                     "_korvo::ser::SerializeStruct::serialize_field("
                                     "    &mut __struct, #tag, #variant_info)?;"
                                     "#func(&mut __struct, #content, #field_expr)?;"
                                     "_korvo::ser::SerializeStruct::end(__struct)">(
            "type_name"_a = type_name, "tag"_a = tag_lit, "variant_info"_a = variant_info,
            "func"_a = quote_spanned<"_korvo::ser::SerializeStruct::serialize_field">(
                covering_span(field.syntax)),
            "content"_a = string_literal(content),
            "field_expr"_a = newtype_field_expr(params, field)));
      }
      case Style::Tuple:
        // serialize_field takes a value that can be serialized, while several fields need a series
        // of calls on a serializer of their own. So the untagged form is only prepared here and
        // becomes the body of the wrapper's impl.
        inner = serialize_tuple_variant(TupleVariantKind{TupleVariantKind::Untagged{}}, params,
                                        variant.fields);
        break;
      case Style::Struct:
        // The content struct is named after the variant.
        inner = serialize_struct_variant(StructVariantKind{StructVariantKind::Untagged{}}, params,
                                         variant.fields, name);
        break;
    }
  }

  // The content is a wrapper that borrows every field, skipped ones too, and
  // serializes them in the untagged form (or through serialize_with).
  Vec<TokenStream> field_types;
  // These names are used twice: in the match arm to fill the wrapper, and in its serialize
  // function to unpack it, so that `inner` finds the names the arm pattern would give it. They
  // must therefore follow variant_pattern, by declared style, and keep the order of `field_types`.
  Vec<TokenStream> bindings;
  field_types.reserve(variant.fields.size());
  bindings.reserve(variant.fields.size());
  for (const Field& field : variant.fields) field_types.push_back(tokens_of(field.ty));
  switch (variant.style) {
    // A newtype variant gets this far only with serialize_with, since the switch above returns for
    // it otherwise.
    case Style::Newtype:
    case Style::Tuple:
      for (size_t i = 0; i < variant.fields.size(); ++i) {
        TokenStream binding;
        binding.push(de::field_i(i));
        bindings.push_back(std::move(binding));
      }
      break;
    case Style::Struct:
      for (const Field& field : variant.fields) bindings.push_back(tokens_of(field.member));
      break;
    case Style::Unit:
      // Only a unit variant with serialize_with gets here.
      if (with == nullptr) internal_error("internal error: entered unreachable code");
      break;
  }

  // An item declared inside a function cannot use the generics of the function or impl around it,
  // so the wrapper repeats all of the container's parameters.
  const SplitGenerics split = split_generics(params.bounded_generics);
  // Rust rejects a struct with a lifetime parameter it does not use, so `'__a` is added only if
  // there is at least one field to borrow.
  const GenericsSyntax wrapper_params =
      bindings.empty() ? params.bounded_generics
                       : bound::with_lifetime_bound(params.bounded_generics, "'__a");
  // This split supplies the impl parameters and the wrapper's own arguments, with `'__a` when it
  // was added. The arguments of this_type come from `split`, because the container's type does not
  // have that lifetime.
  const SplitGenerics wrapper_split = split_generics(wrapper_params);

  // Fields of types A and B give `data: (&'__a A, &'__a B,)`. The trailing comma keeps a single
  // field a tuple, and no fields give `()`. PhantomData names the whole type so that parameters
  // absent from this variant still count as used. Unpacking `self.data` copies shared references
  // and moves nothing out of the borrowed wrapper. Skipped fields are unpacked without being read,
  // hence the allowance for unused variables. The wrapper is declared before the first statement
  // that writes, and the tag goes out before the content.
  return Fragment::block(
      quote<"#[doc(hidden)] struct __AdjacentlyTagged #wrapper_params #where_clause {"
            "  data: (#(&'__a #variant_field_types,)*),"
            "  phantom: _korvo::#private::PhantomData<#this_type #ty_generics>,"
            "}"
            "#[automatically_derived]"
            "impl #wrapper_impl_params _korvo::Serialize"
            "    for __AdjacentlyTagged #wrapper_type_args #where_clause {"
            "  fn serialize<__S>(&self, __serializer: __S)"
            "      -> _korvo::#private::Result<__S::Ok, __S::Error>"
            "  where __S: _korvo::Serializer, {"
            "    #[allow(unused_variables)] let (#(#field_bindings,)*) = self.data;"
            "    #inner"
            "  }"
            "}"
            "let mut __struct = _korvo::Serializer::serialize_struct("
            "    __serializer, #type_name, 2)?;"
            "_korvo::ser::SerializeStruct::serialize_field("
            "    &mut __struct, #tag, #variant_info)?;"
            "_korvo::ser::SerializeStruct::serialize_field("
            "    &mut __struct, #content, &__AdjacentlyTagged {"
            "  data: (#(#field_bindings,)*),"
            "  phantom: _korvo::#private::PhantomData::<#this_type #ty_generics>,"
            "})?;"
            "_korvo::ser::SerializeStruct::end(__struct)">(
          "wrapper_params"_a = wrapper_params, "where_clause"_a = split.where_clause,
          "variant_field_types"_a = field_types, "private"_a = kPrivate,
          "this_type"_a = params.this_type, "ty_generics"_a = split.type_args,
          "wrapper_impl_params"_a = wrapper_split.impl_params,
          "wrapper_type_args"_a = wrapper_split.type_args, "field_bindings"_a = bindings,
          "inner"_a = fragment::Stmts{std::move(inner)}, "type_name"_a = type_name,
          "tag"_a = tag_lit, "variant_info"_a = variant_info,
          "content"_a = string_literal(content)));
}

}  // namespace korvo::ser
