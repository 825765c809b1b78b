#include "src/de/identifier.h"

#include <string>
#include <utility>

#include "platform/internal_error.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/private.h"

namespace korvo::de::identifier {
namespace {

using internals::Name;
using internals::Style;
using internals::Variant;
using internals::attr::Identifier;

// One `visit_<ty>` of a flattened struct's identifier visitor: any scalar
// key becomes buffered content for the flattened fields.
struct CaptureMethod {
  // The three strings become bare identifiers in the template. The row for `i8` yields `fn
  // visit_i8(self, __value: i8)`, which returns `__Field::__other(Content::I8(__value))`.
  const char* method;
  const char* param;
  const char* ctor;
};

// Text and bytes are absent because they must first be compared with the known names, and unit is
// absent because its method takes no value.
constexpr CaptureMethod kCaptureMethods[] = {
    {"visit_bool", "bool", "Bool"}, {"visit_i8", "i8", "I8"},    {"visit_i16", "i16", "I16"},
    {"visit_i32", "i32", "I32"},    {"visit_i64", "i64", "I64"}, {"visit_u8", "u8", "U8"},
    {"visit_u16", "u16", "U16"},    {"visit_u32", "u32", "U32"}, {"visit_u64", "u64", "U64"},
    {"visit_f32", "f32", "F32"},    {"visit_f64", "f64", "F64"}, {"visit_char", "char", "Char"},
};

// The methods name `__Field::__other` literally, so they fit only a generated enum whose catch-all
// variant is called `__other` and holds a `Content`.
TokenStream capture_methods() {
  TokenStream out;
  for (const CaptureMethod& m : kCaptureMethods) {
    quote_into<
        "fn #method<__E>(self, __value: #param) -> _korvo::#private::Result<Self::Value, __E> "
        "where __E: _korvo::de::Error, { "
        "_korvo::#private::Ok(__Field::__other(_korvo::#private::de::Content::#ctor(__value)))"
        " }">(out, "method"_a = make_ident(m.method), "param"_a = make_ident(m.param),
              "ctor"_a = make_ident(m.ctor), "private"_a = kPrivate);
  }
  quote_into<
      "fn visit_unit<__E>(self) -> _korvo::#private::Result<Self::Value, __E> "
      "where __E: _korvo::de::Error, { "
      "_korvo::#private::Ok(__Field::__other(_korvo::#private::de::Content::Unit)) }">(
      out, "private"_a = kPrivate);
  return out;
}

TokenStream index_method(const TokenStream& enum_path, std::span<const FieldWithAliases> fields,
                         bool for_variants, const Optional<TokenStream>& unmatched_arm) {
  Vec<TokenStream> index_arms;
  index_arms.reserve(fields.size());
  for (size_t p = 0; p < fields.size(); ++p) {
    index_arms.push_back(quote<"#p => _korvo::#private::Ok(#enum_path::#ident)">(
        "p"_a = u64_literal(p), "private"_a = kPrivate, "enum_path"_a = enum_path,
        "ident"_a = fields[p].ident));
  }
  TokenStream index_unmatched;
  if (unmatched_arm) {
    index_unmatched = *unmatched_arm;
  } else {
    std::string message = std::string(for_variants ? "variant" : "field") + " index 0 <= i < " +
                          std::to_string(fields.size());
    index_unmatched = quote<
        "_korvo::#private::Err(_korvo::de::Error::invalid_value("
        "_korvo::de::Unexpected::Unsigned(__value), &#index_message,))">(
        "private"_a = kPrivate, "index_message"_a = string_literal(message));
  }
  return quote<
      "fn visit_u64<__E>(self, __value: u64) -> _korvo::#private::Result<Self::Value, __E> "
      "where __E: _korvo::de::Error, { "
      "match __value { #(#index_arms,)* _ => #index_unmatched, } }">(
      "private"_a = kPrivate, "index_arms"_a = index_arms,
      "index_unmatched"_a = std::move(index_unmatched));
}

}  // namespace

Fragment deserialize_generated(std::span<const FieldWithAliases> fields, bool has_flatten,
                               bool for_variants, const Optional<TokenStream>& catch_all_variant,
                               const Optional<TokenStream>& unmatched_arm) {
  const bool capture_unmatched = has_flatten && !for_variants;
  // Only a captured key borrows from the input; the identifier types always
  // name their own `'de`, never the `'static` of a static borrow.
  Optional<TokenStream> key_lifetime;
  if (capture_unmatched) key_lifetime = quote<"<'de>">();

  const TokenStream enum_path = quote<"__Field">();
  Fragment key_methods = deserialize_identifier(enum_path, fields, for_variants, unmatched_arm,
                                                nullopt, capture_unmatched, nullopt);

  Vec<SyntaxToken> idents;
  idents.reserve(fields.size());
  for (const FieldWithAliases& f : fields) idents.push_back(f.ident);

  return Fragment::block(
      quote<
          "#[allow(non_camel_case_types)] #[doc(hidden)] "
          "enum __Field #key_lifetime { #(#ident,)* #catch_all_variant } "
          "#[doc(hidden)] struct __FieldVisitor; "
          "#[automatically_derived] impl<'de> _korvo::de::Visitor<'de> for __FieldVisitor { "
          "type Value = __Field #key_lifetime; #key_methods } "
          "#[automatically_derived] impl<'de> _korvo::Deserialize<'de> for __Field #key_lifetime { "
          "#[inline] fn deserialize<__D>(__deserializer: __D) "
          "-> _korvo::#private::Result<Self, __D::Error> where __D: _korvo::Deserializer<'de>, { "
          "_korvo::Deserializer::deserialize_identifier(__deserializer, __FieldVisitor) } }">(
          "key_lifetime"_a = key_lifetime, "ident"_a = idents,
          "catch_all_variant"_a = catch_all_variant,
          "key_methods"_a = fragment::Stmts{std::move(key_methods)}, "private"_a = kPrivate));
}

Fragment deserialize_identifier(const TokenStream& enum_path,
                                std::span<const FieldWithAliases> fields, bool for_variants,
                                const Optional<TokenStream>& unmatched_arm,
                                const Optional<TokenStream>& unmatched_arm_borrowed,
                                bool capture_unmatched,
                                Optional<std::string_view> custom_expectation,
                                const LifetimeSyntax& input_lifetime) {
  TokenStream str_arms;
  TokenStream bytes_arms;
  for (const FieldWithAliases& f : fields) {
    for (const Name& alias : *f.aliases) {
      quote_into<"#alias => _korvo::#private::Ok(#enum_path::#ident),">(
          str_arms, "alias"_a = alias, "private"_a = kPrivate, "enum_path"_a = enum_path,
          "ident"_a = f.ident);
      quote_into<"#alias => _korvo::#private::Ok(#enum_path::#ident),">(
          bytes_arms, "alias"_a = byte_string_literal(alias.value), "private"_a = kPrivate,
          "enum_path"_a = enum_path, "ident"_a = f.ident);
    }
  }

  std::string_view expecting_text = custom_expectation ? *custom_expectation
                                    : for_variants     ? "variant identifier"
                                                       : "field identifier";
  TokenTree expecting = string_literal(expecting_text);

  // Unknown bytes are reported as text, unless something else takes them.
  Optional<TokenStream> text_of_bytes;
  if (!unmatched_arm && !capture_unmatched) {
    text_of_bytes =
        quote<"let __value = &_korvo::#private::from_utf8_lossy(__value);">("private"_a = kPrivate);
  }

  Optional<TokenStream> str_content, borrowed_str_content, bytes_content, borrowed_bytes_content;
  if (capture_unmatched) {
    str_content = quote<
        "let __value = _korvo::#private::de::Content::String("
        "_korvo::#private::ToString::to_string(__value));">("private"_a = kPrivate);
    borrowed_str_content =
        quote<"let __value = _korvo::#private::de::Content::Str(__value);">("private"_a = kPrivate);
    bytes_content =
        quote<"let __value = _korvo::#private::de::Content::ByteBuf(__value.to_vec());">(
            "private"_a = kPrivate);
    borrowed_bytes_content = quote<"let __value = _korvo::#private::de::Content::Bytes(__value);">(
        "private"_a = kPrivate);
  }

  TokenStream unmatched;
  if (unmatched_arm) {
    unmatched = *unmatched_arm;
  } else if (for_variants) {
    unmatched =
        quote<"_korvo::#private::Err(_korvo::de::Error::unknown_variant(__value, VARIANTS))">(
            "private"_a = kPrivate);
  } else {
    unmatched = quote<"_korvo::#private::Err(_korvo::de::Error::unknown_field(__value, FIELDS))">(
        "private"_a = kPrivate);
  }

  TokenStream number_methods = capture_unmatched
                                   ? capture_methods()
                                   : index_method(enum_path, fields, for_variants, unmatched_arm);

  Optional<TokenStream> borrowed_methods;
  if (unmatched_arm_borrowed || capture_unmatched) {
    const TokenStream& unmatched_borrowed =
        unmatched_arm_borrowed ? *unmatched_arm_borrowed : unmatched;
    borrowed_methods = quote<
        "fn visit_borrowed_str<__E>(self, __value: &#input_lifetime str) "
        "-> _korvo::#private::Result<Self::Value, __E> where __E: _korvo::de::Error, { "
        "match __value { #str_arms _ => { #borrowed_str_content #unmatched_borrowed } } } "
        "fn visit_borrowed_bytes<__E>(self, __value: &#input_lifetime [u8]) "
        "-> _korvo::#private::Result<Self::Value, __E> where __E: _korvo::de::Error, { "
        "match __value { #bytes_arms _ => { "
        "#text_of_bytes #borrowed_bytes_content #unmatched_borrowed } } }">(
        "private"_a = kPrivate, "input_lifetime"_a = input_lifetime, "str_arms"_a = str_arms,
        "bytes_arms"_a = bytes_arms, "borrowed_str_content"_a = borrowed_str_content,
        "borrowed_bytes_content"_a = borrowed_bytes_content, "text_of_bytes"_a = text_of_bytes,
        "unmatched_borrowed"_a = unmatched_borrowed);
  }

  return Fragment::block(
      quote<
          "fn expecting(&self, __formatter: &mut _korvo::#private::Formatter) "
          "-> _korvo::#private::fmt::Result { "
          "_korvo::#private::Formatter::write_str(__formatter, #expecting) } "
          "#number_methods "
          "fn visit_str<__E>(self, __value: &str) -> _korvo::#private::Result<Self::Value, __E> "
          "where __E: _korvo::de::Error, { "
          "match __value { #str_arms _ => { #str_content #unmatched } } } "
          "fn visit_bytes<__E>(self, __value: &[u8]) -> _korvo::#private::Result<Self::Value, __E> "
          "where __E: _korvo::de::Error, { "
          "match __value { #bytes_arms _ => { #text_of_bytes #bytes_content #unmatched } } } "
          "#borrowed_methods">("private"_a = kPrivate, "expecting"_a = expecting,
                               "number_methods"_a = std::move(number_methods),
                               "str_arms"_a = str_arms, "str_content"_a = str_content,
                               "unmatched"_a = unmatched, "bytes_arms"_a = bytes_arms,
                               "text_of_bytes"_a = text_of_bytes, "bytes_content"_a = bytes_content,
                               "borrowed_methods"_a = std::move(borrowed_methods)));
}

Fragment deserialize_custom(const Parameters& params, std::span<const Variant> variants,
                            const internals::attr::Container& container_attrs) {
  bool for_variants = false;
  switch (container_attrs.identifier()) {
    case Identifier::Field:
      for_variants = false;
      break;
    case Identifier::Variant:
      for_variants = true;
      break;
    case Identifier::None:
      internal_error("internal error: entered unreachable code");
  }

  // The last variant decides what unrecognised input becomes.
  std::span<const Variant> recognised = variants;
  Optional<TokenStream> unmatched_arm;
  Optional<TokenStream> unmatched_arm_borrowed;
  if (!variants.empty()) {
    const Variant& last = variants.back();
    if (last.attrs.other()) {
      recognised = recognised.first(variants.size() - 1);
      unmatched_arm = quote<"_korvo::#private::Ok(#this_value::#last)">(
          "private"_a = kPrivate, "this_value"_a = params.this_value, "last"_a = last.ident);
    } else if (last.style == Style::Newtype) {
      recognised = recognised.first(variants.size() - 1);
      unmatched_arm = quote<
          "_korvo::#private::Result::map(_korvo::Deserialize::deserialize("
          "_korvo::#private::de::IdentifierDeserializer::from(__value)), #this_value::#last)">(
          "private"_a = kPrivate, "this_value"_a = params.this_value, "last"_a = last.ident);
      unmatched_arm_borrowed = quote<
          "_korvo::#private::Result::map(_korvo::Deserialize::deserialize("
          "_korvo::#private::de::IdentifierDeserializer::from("
          "_korvo::#private::de::Borrowed(__value))), #this_value::#last)">(
          "private"_a = kPrivate, "this_value"_a = params.this_value, "last"_a = last.ident);
    }
  }

  // Skipped variants stay recognised: the user's enum is its own identifier.
  Vec<FieldWithAliases> fields;
  fields.reserve(recognised.size());
  Vec<Name> names;
  for (const Variant& v : recognised) {
    fields.push_back({v.ident, &v.attrs.aliases()});
    names.insert(names.end(), v.attrs.aliases().begin(), v.attrs.aliases().end());
  }

  Optional<TokenStream> list_const;
  if (!unmatched_arm) {
    if (for_variants) {
      list_const =
          quote<"#[doc(hidden)] const VARIANTS: &'static [&'static str] = &[#(#alias),*];">(
              "alias"_a = names);
    } else {
      list_const = quote<"#[doc(hidden)] const FIELDS: &'static [&'static str] = &[#(#alias),*];">(
          "alias"_a = names);
    }
  }

  auto [de_impl_generics, de_ty_generics, ty_generics, where_clause] =
      params.generics_with_de_lifetime();
  const LifetimeSyntax de_lifetime = params.borrowed_lifetimes.de_lifetime();

  // Under a `'static` borrow the impl declares no `'de`: the borrowed
  // methods take input of the lifetime the impl implements.
  const TokenStream this_value = quote<"#this_value">("this_value"_a = params.this_value);
  const std::string* expecting = container_attrs.expecting();
  Fragment key_methods = deserialize_identifier(
      this_value, fields, for_variants, unmatched_arm, unmatched_arm_borrowed, false,
      expecting ? Optional<std::string_view>(*expecting) : nullopt, de_lifetime);

  return Fragment::block(
      quote<"#list_const "
            "#[doc(hidden)] struct __FieldVisitor #de_impl_generics #where_clause { "
            "marker: _korvo::#private::PhantomData<#this_type #ty_generics>, "
            "lifetime: _korvo::#private::PhantomData<&#de_lifetime ()>, } "
            "#[automatically_derived] impl #de_impl_generics _korvo::de::Visitor<#de_lifetime> "
            "for __FieldVisitor #de_ty_generics #where_clause { "
            "type Value = #this_type #ty_generics; #key_methods } "
            "let __visitor = __FieldVisitor { "
            "marker: _korvo::#private::PhantomData::<#this_type #ty_generics>, "
            "lifetime: _korvo::#private::PhantomData, }; "
            "_korvo::Deserializer::deserialize_identifier(__deserializer, __visitor)">(
          "list_const"_a = std::move(list_const), "de_impl_generics"_a = de_impl_generics,
          "where_clause"_a = where_clause, "private"_a = kPrivate, "this_type"_a = params.this_type,
          "ty_generics"_a = ty_generics, "de_lifetime"_a = de_lifetime,
          "de_ty_generics"_a = de_ty_generics,
          "key_methods"_a = fragment::Stmts{std::move(key_methods)}));
}

}  // namespace korvo::de::identifier
