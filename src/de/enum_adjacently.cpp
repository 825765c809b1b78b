/*
 * Generates the `deserialize` body of an enum whose variant name and data sit under two keys, the
 * tag and the content. The generated visitor accepts a map with the keys in either order, or a
 * sequence of tag then content. With the tag first, the content is decoded straight from the input
 * through `__Seed`, which carries the chosen variant; with the content first, it is buffered and
 * replayed through the same seed once the tag is known. The token streams are built bottom up,
 * each before the template that splices it in.
 */
#include "src/de/enum_adjacently.h"

#include <string>
#include <utility>

#include "platform/optional.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/de/enum_.h"
#include "src/de/enum_untagged.h"
#include "src/fragment.h"
#include "src/private.h"

namespace korvo::de::enum_adjacently {
namespace {

using internals::Style;
using internals::Variant;

// The value of the map road when the tag was read and the map ended without
// content: unit variants need none, a newtype variant lets the runtime
// decide whether its field type may be missing, the rest fail. A variant's
// own function is never called here; it only reads content that is there.
TokenStream content_absent(const Parameters& params, std::span<const Variant> variants,
                           const TokenTree& content) {
  const TokenStream missing_content =
      quote<"_korvo::#private::Err(<__A::Error as _korvo::de::Error>::missing_field(#content))">(
          "private"_a = kPrivate, "content"_a = content);
  Vec<TokenStream> arms;
  Optional<TokenStream> fallthrough;
  for (size_t i = 0; i < variants.size(); ++i) {
    const Variant& variant = variants[i];
    if (variant.attrs.skip_deserializing()) continue;
    const TokenTree field = field_i(i);
    if (variant.style == Style::Unit) {
      arms.push_back(quote<"__Field::#field => _korvo::#private::Ok(#this_value::#variant_ident),">(
          "field"_a = field, "private"_a = kPrivate, "this_value"_a = params.this_value,
          "variant_ident"_a = variant.ident));
    } else if (variant.style == Style::Newtype && variant.attrs.deserialize_with() == nullptr) {
      // The call stands at the variant's span, so a compile error about its field type points at
      // the variant in the user's source.
      const TokenStream missing_fn = quote_spanned<"_korvo::#private::de::missing_field">(
          tokens_of(variant.syntax).first_span(), "private"_a = kPrivate);
      arms.push_back(
          quote<"__Field::#field => #missing_fn(#content).map(#this_value::#variant_ident),">(
              "field"_a = field, "missing_fn"_a = missing_fn, "content"_a = content,
              "this_value"_a = params.this_value, "variant_ident"_a = variant.ident));
    } else {
      // Struct and tuple variants come here, as does a newtype variant with its own
      // `deserialize_with`. Repeated assignment still leaves a single `_` arm, and it exists only
      // if some variant needs it, so a match that already names each variant gets no unreachable
      // arm.
      fallthrough = quote<"_ => #missing_content">("missing_content"_a = missing_content);
    }
  }
  // With no arm, either each deserialized variant needs its content or there is none at all, so
  // the error stands alone without a match.
  if (arms.empty()) return missing_content;
  return quote<"match __field { #(#arms)* #fallthrough }">("arms"_a = arms,
                                                           "fallthrough"_a = fallthrough);
}

}  // namespace

Fragment deserialize(const Parameters& params, std::span<const Variant> variants,
                     const internals::attr::Container& container_attrs, std::string_view tag,
                     std::string_view content) {
  const auto [de_impl_generics, de_ty_generics, ty_generics, where_clause] =
      params.generics_with_de_lifetime();
  const LifetimeSyntax de_lifetime = params.de_lifetime();

  auto [variants_const, variant_id] = enum_::prepare_enum_variant_enum(variants);
  const fragment::Stmts variant_id_items{std::move(variant_id)};

  const TokenTree tag_lit = string_literal(tag);
  const TokenTree content_lit = string_literal(content);
  // This name comes from the Rust type and goes into the tag seed and the default expecting text.
  // The name given to `deserialize_struct` at the end is the container's deserialize name, and the
  // two can differ.
  const TokenTree type_name = string_literal(params.type_name());
  const TokenTree expecting = string_literal(
      expecting_text(container_attrs, "adjacently tagged enum " + params.type_name()));

  Vec<TokenStream> arms_per_variant;
  arms_per_variant.reserve(variants.size());
  for (size_t i = 0; i < variants.size(); ++i) {
    const Variant& variant = variants[i];
    // The filter and the index must agree with prepare_enum_variant_enum. Otherwise an arm would
    // name a `__Field` member that does not exist, or a member would have no arm, and the
    // generated match would not compile.
    if (variant.attrs.skip_deserializing()) continue;
    arms_per_variant.push_back(quote<"__Field::#field => #reader">(
        "field"_a = field_i(i), "reader"_a = fragment::Match{enum_untagged::deserialize_variant(
                                    params, variant, container_attrs)}));
  }

  // Both choices end in the same type, an option of `TagOrContentField`, so the templates below
  // need no second version. The denying visitor's key is used as it is; the other one has an extra
  // `Other` case, which the loop takes out. With tag `t` and content `c`, reading {"x": 1, "t":
  // "A"} drops x with its value, then stops at `t` with the tag's value still unread.
  const bool deny_unknown_fields = container_attrs.deny_unknown_fields();
  const TokenStream field_visitor_ty =
      deny_unknown_fields
          ? quote<"_korvo::#private::de::TagOrContentFieldVisitor">("private"_a = kPrivate)
          : quote<"_korvo::#private::de::TagContentOtherFieldVisitor">("private"_a = kPrivate);
  const TokenStream read_key = quote<
      "_korvo::de::MapAccess::next_key_seed(&mut __map, #field_visitor_ty { tag: #tag, content: "
      "#content, })?">("field_visitor_ty"_a = field_visitor_ty, "tag"_a = tag_lit,
                       "content"_a = content_lit);

  // Without deny_unknown_fields other keys are read past, their values
  // discarded, so every road below sees only tag and content keys.
  const TokenStream next_key_read =
      deny_unknown_fields
          ? read_key
          : quote<
                "{ let mut __rk: _korvo::#private::Option<_korvo::#private::de::TagOrContentField> "
                "= _korvo::#private::None; "
                "while let _korvo::#private::Some(__k) = #read_key { match __k { "
                "_korvo::#private::de::TagContentOtherField::Other => { "
                "let _ = _korvo::de::MapAccess::next_value::<_korvo::de::IgnoredAny>(&mut __map)?; "
                "continue; }, "
                "_korvo::#private::de::TagContentOtherField::Tag => { "
                "__rk = _korvo::#private::Some(_korvo::#private::de::TagOrContentField::Tag); "
                "break; } "
                "_korvo::#private::de::TagContentOtherField::Content => { "
                "__rk = _korvo::#private::Some(_korvo::#private::de::TagOrContentField::Content); "
                "break; } } } __rk }">("private"_a = kPrivate, "read_key"_a = read_key);

  // Despite its name, this consumes the value of the tag key and gives a `__Field`, so it may be
  // spliced only where a tag key has just been read.
  const TokenStream variant_from_content = quote<
      "_korvo::de::MapAccess::next_value_seed(&mut __map, "
      "_korvo::#private::de::AdjacentlyTaggedEnumVariantSeed::<__Field> { enum_name: #type_name, "
      "variants: VARIANTS, fields_enum: _korvo::#private::PhantomData })?">(
      "private"_a = kPrivate, "type_name"_a = type_name);

  // Runs once the value is in `__ret`. One key read settles it, since that yields a second tag, a
  // second content or the end of the map, and only the end returns `__ret`. {"t": "A", "c": 1,
  // "t": "B"} therefore fails with a duplicate-field error on `t`, although A was already built.
  const TokenStream drain_other_keys = quote<
      "match #next_key_read { "
      "_korvo::#private::Some(_korvo::#private::de::TagOrContentField::Tag) => { "
      "_korvo::#private::Err(<__A::Error as _korvo::de::Error>::duplicate_field(#tag)) } "
      "_korvo::#private::Some(_korvo::#private::de::TagOrContentField::Content) => { "
      "_korvo::#private::Err(<__A::Error as _korvo::de::Error>::duplicate_field(#content)) } "
      "_korvo::#private::None => _korvo::#private::Ok(__ret), }">(
      "next_key_read"_a = next_key_read, "private"_a = kPrivate, "tag"_a = tag_lit,
      "content"_a = content_lit);

  // With no deserialized variant `__Field` is uninhabited, and matching on
  // it is what tells the compiler this road never returns.
  const TokenStream content_then_tag =
      arms_per_variant.empty()
          ? quote<"match #variant_from_content {}">("variant_from_content"_a = variant_from_content)
          : quote<
                "let __seed = __Seed { variant: #variant_from_content, marker: "
                "_korvo::#private::PhantomData, lifetime: _korvo::#private::PhantomData, }; "
                "let __deserializer = "
                "_korvo::#private::de::ContentDeserializer::<__A::Error>::new(__content); "
                "let __ret = _korvo::de::DeserializeSeed::deserialize(__seed, __deserializer)?; "
                "#drain_other_keys">("variant_from_content"_a = variant_from_content,
                                     "private"_a = kPrivate,
                                     "drain_other_keys"_a = drain_other_keys);

  // The variant is known before its content arrives, so `__Seed` reads the content from the map
  // without a buffer. If the map ends after the tag, content_absent picks the result by `__field`:
  // {"t": "A"} is a complete value when A is a unit variant and a missing-field error on `c` when
  // A is a struct variant.
  const TokenStream tag_first = quote<
      "_korvo::#private::Some(_korvo::#private::de::TagOrContentField::Tag) => { "
      "let __field = #variant_from_content; "
      "match #next_key_read { "
      "_korvo::#private::Some(_korvo::#private::de::TagOrContentField::Tag) => { "
      "_korvo::#private::Err(<__A::Error as _korvo::de::Error>::duplicate_field(#tag)) } "
      "_korvo::#private::Some(_korvo::#private::de::TagOrContentField::Content) => { "
      "let __ret = _korvo::de::MapAccess::next_value_seed(&mut __map, __Seed { variant: __field, "
      "marker: _korvo::#private::PhantomData, lifetime: _korvo::#private::PhantomData, })?; "
      "#drain_other_keys } "
      "_korvo::#private::None => #content_absent } }">(
      "private"_a = kPrivate, "variant_from_content"_a = variant_from_content,
      "next_key_read"_a = next_key_read, "tag"_a = tag_lit, "drain_other_keys"_a = drain_other_keys,
      "content_absent"_a = content_absent(params, variants, content_lit));

  // The content comes before its type is known, so it is held in `__content` until the tag is
  // read. A map that ends without the tag fails even though content was found, since nothing says
  // which variant it belongs to. Once the tag key appears, its value is decoded before the buffer
  // is replayed, because the seed needs the variant to choose its reader.
  const TokenStream content_first = quote<
      "_korvo::#private::Some(_korvo::#private::de::TagOrContentField::Content) => { "
      "let __content = _korvo::de::MapAccess::next_value_seed(&mut __map, "
      "_korvo::#private::de::ContentVisitor::new())?; "
      "match #next_key_read { "
      "_korvo::#private::Some(_korvo::#private::de::TagOrContentField::Tag) => { "
      "#content_then_tag } "
      "_korvo::#private::Some(_korvo::#private::de::TagOrContentField::Content) => { "
      "_korvo::#private::Err(<__A::Error as _korvo::de::Error>::duplicate_field(#content)) } "
      "_korvo::#private::None => { "
      "_korvo::#private::Err(<__A::Error as _korvo::de::Error>::missing_field(#tag)) } } }">(
      "private"_a = kPrivate, "next_key_read"_a = next_key_read,
      "content_then_tag"_a = content_then_tag, "content"_a = content_lit, "tag"_a = tag_lit);

  // Reached for an empty map and, without deny_unknown_fields, also for one that holds only other
  // keys.
  const TokenStream no_key = quote<
      "_korvo::#private::None => { "
      "_korvo::#private::Err(<__A::Error as _korvo::de::Error>::missing_field(#tag)) }">(
      "private"_a = kPrivate, "tag"_a = tag_lit);

  const TokenStream visit_map = quote<
      "fn visit_map<__A>(self, mut __map: __A) -> _korvo::#private::Result<Self::Value, "
      "__A::Error> where __A: _korvo::de::MapAccess<#de_lifetime>, { "
      "match #next_key_read { #tag_first #content_first #no_key } }">(
      "private"_a = kPrivate, "de_lifetime"_a = de_lifetime, "next_key_read"_a = next_key_read,
      "tag_first"_a = tag_first, "content_first"_a = content_first, "no_key"_a = no_key);

  // Position replaces the keys here: element 0 is the tag, decoded as `__Field` because `__Seed`
  // takes one, and element 1 is the content. Both are required, even for a unit variant that a map
  // may give by its tag alone: ["A"] fails with invalid_length(1), an empty sequence with
  // invalid_length(0).
  const TokenStream visit_seq = quote<
      "fn visit_seq<__A>(self, mut __seq: __A) -> _korvo::#private::Result<Self::Value, "
      "__A::Error> where __A: _korvo::de::SeqAccess<#de_lifetime>, { "
      "match _korvo::de::SeqAccess::next_element(&mut __seq) { "
      "_korvo::#private::Ok(_korvo::#private::Some(__variant)) => { "
      "match _korvo::de::SeqAccess::next_element_seed(&mut __seq, __Seed { variant: __variant, "
      "marker: _korvo::#private::PhantomData, lifetime: _korvo::#private::PhantomData, },) { "
      "_korvo::#private::Ok(_korvo::#private::Some(__ret)) => _korvo::#private::Ok(__ret), "
      "_korvo::#private::Ok(_korvo::#private::None) => { "
      "_korvo::#private::Err(_korvo::de::Error::invalid_length(1, &self)) } "
      "_korvo::#private::Err(__err) => _korvo::#private::Err(__err), } } "
      "_korvo::#private::Ok(_korvo::#private::None) => { "
      "_korvo::#private::Err(_korvo::de::Error::invalid_length(0, &self)) } "
      "_korvo::#private::Err(__err) => _korvo::#private::Err(__err), } }">(
      "private"_a = kPrivate, "de_lifetime"_a = de_lifetime);

  // `__Seed` and `__Visitor` repeat the generics and the where clause because items inside a
  // function cannot use the parameters of the enclosing impl. Their PhantomData fields are needed
  // since Rust rejects a struct with a type or lifetime parameter that no field uses.
  // `deserialize_struct` gets `FIELDS`, the tag then the content, as a hint; the input format
  // decides whether visit_map or visit_seq is called.
  return Fragment::block(
      quote<
          "#variant_id_items "
          "#variants_const "
          "#[doc(hidden)] struct __Seed #de_impl_generics #where_clause { variant: __Field, "
          "marker: _korvo::#private::PhantomData<#this_type #ty_generics>, "
          "lifetime: _korvo::#private::PhantomData<&#de_lifetime ()>, } "
          "#[automatically_derived] impl #de_impl_generics "
          "_korvo::de::DeserializeSeed<#de_lifetime> "
          "for __Seed #de_ty_generics #where_clause { type Value = #this_type #ty_generics; "
          "fn deserialize<__D>(self, __deserializer: __D) -> _korvo::#private::Result<Self::Value, "
          "__D::Error> where __D: _korvo::Deserializer<#de_lifetime>, { "
          "match self.variant { #(#arms_per_variant)* } } } "
          "#[doc(hidden)] struct __Visitor #de_impl_generics #where_clause { "
          "marker: _korvo::#private::PhantomData<#this_type #ty_generics>, "
          "lifetime: _korvo::#private::PhantomData<&#de_lifetime ()>, } "
          "#[automatically_derived] impl #de_impl_generics _korvo::de::Visitor<#de_lifetime> "
          "for __Visitor #de_ty_generics #where_clause { type Value = #this_type #ty_generics; "
          "fn expecting(&self, __formatter: &mut _korvo::#private::Formatter) -> "
          "_korvo::#private::fmt::Result { "
          "_korvo::#private::Formatter::write_str(__formatter, #expecting) } "
          "#visit_map #visit_seq } "
          "#[doc(hidden)] const FIELDS: &'static [&'static str] = &[#tag, #content]; "
          "_korvo::Deserializer::deserialize_struct(__deserializer, #container_name, FIELDS, "
          "__Visitor { marker: _korvo::#private::PhantomData::<#this_type #ty_generics>, "
          "lifetime: _korvo::#private::PhantomData, },)">(
          "variant_id_items"_a = variant_id_items, "variants_const"_a = variants_const,
          "de_impl_generics"_a = de_impl_generics, "where_clause"_a = where_clause,
          "private"_a = kPrivate, "this_type"_a = params.this_type, "ty_generics"_a = ty_generics,
          "de_lifetime"_a = de_lifetime, "de_ty_generics"_a = de_ty_generics,
          "arms_per_variant"_a = arms_per_variant, "expecting"_a = expecting,
          "visit_map"_a = visit_map, "visit_seq"_a = visit_seq, "tag"_a = tag_lit,
          "content"_a = content_lit,
          "container_name"_a = container_attrs.name().deserialize_name()));
}

}  // namespace korvo::de::enum_adjacently
