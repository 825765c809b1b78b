// Bodies of tuple and struct variants. They read the fields through the
// bindings the enclosing arm or wrapper introduces: `__field{i}` for tuple
// variants, the field names for struct variants.
#include <utility>

#include "platform/generics.h"
#include "platform/one_of_members.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/bound.h"
#include "src/field_i.h"
#include "src/private.h"
#include "src/ser.h"

namespace korvo::ser {
namespace {

using internals::Field;
using internals::Name;
using internals::Style;
using internals::Variant;

// `0 + 1 + ...`: one term per serialized field, a field with
// skip_serializing_if counting only when it is not skipped at run time.
TokenStream length(const Vec<Field>& fields, Style style) {
  TokenStream sum;
  sum.push(int_literal(0));
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    if (field.attrs.skip_serializing()) continue;
    const ExpressionPathSyntax* skip_path = field.attrs.skip_serializing_if();
    if (skip_path == nullptr) {
      quote_into<"+ 1">(sum);
      continue;
    }
    TokenStream binding;
    if (style == Style::Tuple) {
      binding.push(de::field_i(i));
    } else {
      binding = tokens_of(field.member);
    }
    quote_into<"+ if #skip_path(#binding) { 0 } else { 1 }">(sum, "skip_path"_a = *skip_path,
                                                             "binding"_a = binding);
  }
  return sum;
}

Vec<MemberSyntax> members_of(const Vec<Field>& fields) {
  Vec<MemberSyntax> members;
  members.reserve(fields.size());
  for (const Field& field : fields) members.push_back(field.member);
  return members;
}

// The externally tagged flatten form: the map goes out as the content of a
// newtype variant, through a wrapper that borrows every field.
Fragment externally_tagged_flatten(const StructVariantKind::ExternallyTagged& kind,
                                   const Parameters& params, const Vec<Field>& fields,
                                   const Name& name, Vec<TokenStream> stmts) {
  Vec<TokenStream> field_types;
  field_types.reserve(fields.size());
  for (const Field& field : fields) field_types.push_back(tokens_of(field.ty));
  const Vec<MemberSyntax> members = members_of(fields);

  const SplitGenerics split = split_generics(params.bounded_generics);
  const GenericsSyntax wrapper_params = bound::with_lifetime_bound(params.bounded_generics, "'__a");
  const SplitGenerics wrapper_split = split_generics(wrapper_params);

  return Fragment::block(
      quote<"#[doc(hidden)] struct __EnumFlatten #wrapper_params #where_clause {"
            "  data: (#(&'__a #variant_field_types,)*),"
            "  phantom: _korvo::#private::PhantomData<#this_type #ty_generics>,"
            "}"
            "#[automatically_derived]"
            "impl #wrapper_impl_params _korvo::Serialize"
            "    for __EnumFlatten #wrapper_type_args #where_clause {"
            "  fn serialize<__S>(&self, __serializer: __S)"
            "      -> _korvo::#private::Result<__S::Ok, __S::Error>"
            "  where __S: _korvo::Serializer, {"
            "    let (#(#members,)*) = self.data;"
            "    let #mut __korvo_state = _korvo::Serializer::serialize_map("
            "        __serializer, _korvo::#private::None)?;"
            "    #(#stmts)*"
            "    _korvo::ser::SerializeMap::end(__korvo_state)"
            "  }"
            "}"
            "_korvo::Serializer::serialize_newtype_variant(__serializer, #name,"
            "    #variant_index, #variant_name, &__EnumFlatten {"
            "  data: (#(#members,)*),"
            "  phantom: _korvo::#private::PhantomData::<#this_type #ty_generics>,"
            "})">("wrapper_params"_a = wrapper_params, "where_clause"_a = split.where_clause,
                  "variant_field_types"_a = field_types, "private"_a = kPrivate,
                  "this_type"_a = params.this_type, "ty_generics"_a = split.type_args,
                  "wrapper_impl_params"_a = wrapper_split.impl_params,
                  "wrapper_type_args"_a = wrapper_split.type_args, "members"_a = members,
                  "mut"_a = mut_if(any_serialized(fields)), "stmts"_a = stmts, "name"_a = name,
                  "variant_index"_a = u32_literal(kind.variant_index),
                  "variant_name"_a = *kind.variant_name));
}

}  // namespace

Style effective_style(const Variant& variant) {
  // A newtype variant whose field is skipped has nothing to carry, so it is treated as a unit
  // variant. The style test comes first because front needs a non-empty list, which a variant of
  // another style may not have.
  if (variant.style == Style::Newtype && variant.fields.front().attrs.skip_serializing()) {
    return Style::Unit;
  }
  return variant.style;
}

Fragment serialize_tuple_variant(const TupleVariantKind& context, const Parameters& params,
                                 const Vec<Field>& fields) {
  const auto* external = get_if<TupleVariantKind::ExternallyTagged>(&context.value);
  const TupleTrait tuple_trait =
      external ? TupleTrait::SerializeTupleVariant : TupleTrait::SerializeTuple;
  Vec<TokenStream> stmts = serialize_tuple_struct_visitor(fields, params, true, tuple_trait);
  Optional<TokenStream> mut = mut_if(any_serialized(fields));
  TokenStream len = length(fields, Style::Tuple);

  if (external != nullptr) {
    return Fragment::block(
        quote<"let #mut __korvo_state = _korvo::Serializer::serialize_tuple_variant("
              "    __serializer, #type_name, #variant_index, #variant_name, #len)?;"
              "#(#stmts)*"
              "_korvo::ser::SerializeTupleVariant::end(__korvo_state)">(
            "mut"_a = mut, "type_name"_a = *external->type_name,
            "variant_index"_a = u32_literal(external->variant_index),
            "variant_name"_a = *external->variant_name, "len"_a = std::move(len),
            "stmts"_a = stmts));
  }
  return Fragment::block(quote<"let #mut __korvo_state = _korvo::Serializer::serialize_tuple("
                               "    __serializer, #len)?;"
                               "#(#stmts)*"
                               "_korvo::ser::SerializeTuple::end(__korvo_state)">(
      "mut"_a = mut, "len"_a = std::move(len), "stmts"_a = stmts));
}

Fragment serialize_struct_variant(const StructVariantKind& context, const Parameters& params,
                                  const Vec<Field>& fields, const Name& name) {
  for (const Field& field : fields) {
    if (field.attrs.flatten()) {
      return serialize_struct_variant_with_flatten(context, params, fields, name);
    }
  }

  const bool external = holds_alternative<StructVariantKind::ExternallyTagged>(context.value);
  const StructTrait struct_trait =
      external ? StructTrait::SerializeStructVariant : StructTrait::SerializeStruct;
  Vec<TokenStream> stmts = serialize_struct_visitor(fields, params, true, struct_trait);
  TokenStream len = length(fields, Style::Struct);

  if (const auto* kind = get_if<StructVariantKind::ExternallyTagged>(&context.value)) {
    return Fragment::block(
        quote<"let #mut __korvo_state = _korvo::Serializer::serialize_struct_variant("
              "    __serializer, #name, #variant_index, #variant_name, #len,)?;"
              "#(#stmts)*"
              "_korvo::ser::SerializeStructVariant::end(__korvo_state)">(
            "mut"_a = mut_if(any_serialized(fields)), "name"_a = name,
            "variant_index"_a = u32_literal(kind->variant_index),
            "variant_name"_a = *kind->variant_name, "len"_a = std::move(len), "stmts"_a = stmts));
  }
  if (const auto* kind = get_if<StructVariantKind::InternallyTagged>(&context.value)) {
    // The tag entry is always written, so the state is always mutable.
    return Fragment::block(quote<"let mut __korvo_state = _korvo::Serializer::serialize_struct("
                                 "    __serializer, #name, #len + 1,)?;"
                                 "_korvo::ser::SerializeStruct::serialize_field("
                                 "    &mut __korvo_state, #tag, #variant_name,)?;"
                                 "#(#stmts)*"
                                 "_korvo::ser::SerializeStruct::end(__korvo_state)">(
        "name"_a = name, "len"_a = std::move(len), "tag"_a = string_literal(kind->tag),
        "variant_name"_a = *kind->variant_name, "stmts"_a = stmts));
  }
  return Fragment::block(quote<"let #mut __korvo_state = _korvo::Serializer::serialize_struct("
                               "    __serializer, #name, #len,)?;"
                               "#(#stmts)*"
                               "_korvo::ser::SerializeStruct::end(__korvo_state)">(
      "mut"_a = mut_if(any_serialized(fields)), "name"_a = name, "len"_a = std::move(len),
      "stmts"_a = stmts));
}

Fragment serialize_struct_variant_with_flatten(const StructVariantKind& context,
                                               const Parameters& params, const Vec<Field>& fields,
                                               const Name& name) {
  Vec<TokenStream> stmts =
      serialize_struct_visitor(fields, params, true, StructTrait::SerializeMap);

  if (const auto* kind = get_if<StructVariantKind::ExternallyTagged>(&context.value)) {
    return externally_tagged_flatten(*kind, params, fields, name, std::move(stmts));
  }
  if (const auto* kind = get_if<StructVariantKind::InternallyTagged>(&context.value)) {
    return Fragment::block(quote<"let mut __korvo_state = _korvo::Serializer::serialize_map("
                                 "    __serializer, _korvo::#private::None)?;"
                                 "_korvo::ser::SerializeMap::serialize_entry("
                                 "    &mut __korvo_state, #tag, #variant_name,)?;"
                                 "#(#stmts)*"
                                 "_korvo::ser::SerializeMap::end(__korvo_state)">(
        "private"_a = kPrivate, "tag"_a = string_literal(kind->tag),
        "variant_name"_a = *kind->variant_name, "stmts"_a = stmts));
  }
  return Fragment::block(quote<"let #mut __korvo_state = _korvo::Serializer::serialize_map("
                               "    __serializer, _korvo::#private::None)?;"
                               "#(#stmts)*"
                               "_korvo::ser::SerializeMap::end(__korvo_state)">(
      "mut"_a = mut_if(any_serialized(fields)), "private"_a = kPrivate, "stmts"_a = stmts));
}

}  // namespace korvo::ser

namespace korvo {
// The forms of the variant kinds, compiled once, here.
KORVO_ONE_OF_MEMBERS(decltype(ser::TupleVariantKind::value))
KORVO_ONE_OF_MEMBERS(decltype(ser::StructVariantKind::value))
}  // namespace korvo
