/*
 * Writes the Rust tokens that deserialize a struct with named fields or a struct variant.
 * `deserialize` sorts the fields into taken, flattened and skipped, has
 * `deserialize_field_identifier` make the `__Field` key type, and wraps the output of
 * `deserialize_map` in a `__Visitor`, ending with the call that hands it over. The pieces fit
 * together by fixed names in the generated text: `__field{i}` serves as both a `__Field` variant
 * and a local slot, and `__map`, `__collect` and `__default` link the statements of `visit_map`.
 * The number `i` is the field's position in the full field list, so every loop must count skipped
 * fields too. Whether a field is flattened changes the key type, the visitor's methods and the
 * entry call together.
 */
#include "src/de/struct_.h"

#include <string>
#include <utility>

#include "platform/optional.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/internals/name.h"
#include "src/private.h"

namespace korvo::de::struct_ {

using identifier::FieldWithAliases;
using internals::Field;
using internals::Name;

namespace {

// Read from a key of the map: neither skipped nor flattened.
bool is_taken(const Field& field) {
  return !field.attrs.skip_deserializing() && !field.attrs.flatten();
}

// Filled from the entries buffered in `__collect`, not from a key of its own. A field both skipped
// and flattened counts as skipped, so each field falls into exactly one of three groups: taken,
// flattened or skipped.
bool is_flattened(const Field& field) {
  return field.attrs.flatten() && !field.attrs.skip_deserializing();
}

// The path the struct literal is built through. With a getter this is the local item, and
// `struct_result` converts afterwards. Every kind except Struct appends `::variant`, so
// `context.variant` is dereferenced and must not be null there.
TokenStream target_path_of(const Parameters& params, const StructContext& context) {
  TokenStream build =
      params.has_getter ? tokens_of(params.local_ident) : tokens_of(params.this_value);
  if (context.kind == StructContext::Kind::Struct) return build;
  return quote<"#build::#variant">("build"_a = std::move(build), "variant"_a = *context.variant);
}

// `Ok(...)` wraps this: the struct built from `values`, converted into the
// remote type when it was built through the local item.
TokenStream struct_result(const TokenStream& target_path, const Parameters& params,
                          std::span<const Field> fields, const Vec<TokenStream>& values) {
  // Members and values are paired by position, so `values` needs one entry per field, skipped ones
  // included, in the order of `fields`.
  Vec<MemberSyntax> members;
  members.reserve(fields.size());
  for (const Field& field : fields) members.push_back(field.member);
  TokenStream result = quote<"#target_path { #(#member: #value),* }">(
      "target_path"_a = target_path, "member"_a = members, "value"_a = values);
  if (!params.has_getter) return result;
  DeGenerics g = params.generics_with_de_lifetime();
  return quote<"_korvo::#private::Into::<#this_type #ty_generics>::into(#result)">(
      "private"_a = kPrivate, "this_type"_a = params.this_type, "ty_generics"_a = g.ty_generics,
      "result"_a = std::move(result));
}

// Declares `__default` when the container has a default, either through the `Default` trait or a
// user path; otherwise there is no statement. The type is written as `Self::Value`, so it only
// compiles inside a visitor's method.
Optional<TokenStream> default_stmt(const internals::attr::Container& container_attrs) {
  const internals::attr::Default& d = container_attrs.default_();
  if (d.is_default()) {
    return quote<"let __default: Self::Value = _korvo::#private::Default::default();">(
        "private"_a = kPrivate);
  }
  if (const ExpressionPathSyntax* path = d.path()) {
    return quote_spanned<"let __default: Self::Value = #path();">(covering_span(*path),
                                                                  "path"_a = *path);
  }
  return nullopt;
}

// The value stored into a taken field's slot.
TokenStream read_value(const Parameters& params, const Field& field) {
  const ExpressionPathSyntax* with = field.attrs.deserialize_with();
  if (!with) {
    // The call carries the field's span, so an error about a type that cannot be deserialized
    // points at the user's field and not at the derive.
    return quote<"#next_value(&mut __map)?">(
        "next_value"_a = quote_spanned<"_korvo::de::MapAccess::next_value::<#ty>">(
            covering_span(field.syntax), "ty"_a = field.ty));
  }
  // The custom function is reached through a wrapper type, since `next_value` picks its code by
  // type. The braces keep the wrapper's items local to this one value, so several such fields can
  // stand in the same function without their names colliding.
  DeserializeWithWrapper w = wrap_deserialize_field_with(params, field.ty, *with);
  return quote<
      "{ #wrapper match _korvo::de::MapAccess::next_value::<#wrapper_type>(&mut __map) { "
      "_korvo::#private::Ok(__wrapper) => __wrapper.value, _korvo::#private::Err(__err) => { "
      "return _korvo::#private::Err(__err); } } }">("private"_a = kPrivate,
                                                    "wrapper"_a = std::move(w.wrapper),
                                                    "wrapper_type"_a = std::move(w.wrapper_type));
}

TokenStream key_loop(const Parameters& params, std::span<const Field> fields,
                     const internals::attr::Container& container_attrs, bool has_flatten) {
  // Starts out true, so a struct without fields takes the same path as one whose fields are all
  // skipped.
  bool all_skipped = true;
  for (const Field& field : fields) all_skipped = all_skipped && field.attrs.skip_deserializing();
  // `match __impossible {}` compiles only for an enum with no variants. That holds because denying
  // unknown fields adds no catch-all and no field is taken. An empty map yields `None` and passes.
  if (container_attrs.deny_unknown_fields() && all_skipped) {
    // `__Field` has no variant then: any key fails in its visitor.
    return quote<
        "_korvo::#private::Option::map(_korvo::de::MapAccess::next_key::<__Field>(&mut __map)?, "
        "|__impossible| match __impossible {});">("private"_a = kPrivate);
  }

  TokenStream arms;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    if (!is_taken(field)) continue;
    // The slot is tested before the value is read, so a repeated key fails without parsing its
    // second value. All aliases of a field share one variant: with names `a` and `x`, the input
    // `{a: 1, x: 2}` is a duplicate too, reported under the field's main name and not under the
    // alias met.
    quote_into<
        "__Field::#var => { if _korvo::#private::Option::is_some(&#var) { return "
        "_korvo::#private::Err(<__A::Error as _korvo::de::Error>::duplicate_field(#name)); } "
        "#var = _korvo::#private::Some(#read_value); }">(
        arms, "private"_a = kPrivate, "var"_a = field_i(i),
        "name"_a = field.attrs.name().deserialize_name(),
        "read_value"_a = read_value(params, field));
  }
  if (has_flatten) {
    // Which flattened field wants the key is not known yet, so key and value are both buffered.
    // The entry is wrapped in `Some` so that it can later be taken out in place, leaving `None`.
    quote_into<
        "__Field::__other(__name) => { __collect.push(_korvo::#private::Some((__name, "
        "_korvo::de::MapAccess::next_value_seed(&mut __map, "
        "_korvo::#private::de::ContentVisitor::new())?))); }">(arms, "private"_a = kPrivate);
  } else if (!container_attrs.deny_unknown_fields()) {
    // The value must be consumed even though it is dropped, or the next `next_key` would be called
    // with a value still pending. When unknown fields are denied without flattening, no such arm
    // is needed: the taken fields already cover every variant of `__Field`.
    quote_into<
        "_ => { let _ = _korvo::de::MapAccess::next_value::<_korvo::de::IgnoredAny>(&mut "
        "__map)?; }">(arms);
  }
  return quote<
      "while let _korvo::#private::Some(__key) = "
      "_korvo::de::MapAccess::next_key::<__Field>(&mut __map)? { match __key { #arms } }">(
      "private"_a = kPrivate, "arms"_a = std::move(arms));
}

}  // namespace

fragment::Stmts deserialize_field_identifier(std::span<const FieldWithAliases> fields,
                                             const internals::attr::Container& container_attrs,
                                             bool has_flatten) {
  Optional<TokenStream> catch_all_variant;
  Optional<TokenStream> unmatched_arm;
  // Flattening is tested first and wins over denying unknown fields: a key that matches no taken
  // field may still belong to a flattened one, so rejecting it has to wait for the leftover check
  // in `deserialize_map`. With neither flattening nor tolerance of unknown fields both options
  // stay empty, and the identifier visitor itself reports the unknown name.
  if (has_flatten) {
    // The buffered key may borrow from the input: `'de` is the identifier
    // type's own parameter, also under a 'static borrow.
    catch_all_variant =
        quote<"__other(_korvo::#private::de::Content<'de>),">("private"_a = kPrivate);
    unmatched_arm =
        quote<"_korvo::#private::Ok(__Field::__other(__value))">("private"_a = kPrivate);
  } else if (!container_attrs.deny_unknown_fields()) {
    catch_all_variant = quote<"__ignore,">();
    unmatched_arm = quote<"_korvo::#private::Ok(__Field::__ignore)">("private"_a = kPrivate);
  }
  return fragment::Stmts{identifier::deserialize_generated(fields, has_flatten, false,
                                                           catch_all_variant, unmatched_arm)};
}

// The result must be spliced into a visitor method that binds `__map` of type `__A`, in a scope
// where the matching `__Field` is declared. The order of the statements matters: slots, key loop,
// container default, taken fields, flattened fields, leftover check, result.
Fragment deserialize_map(const TokenStream& target_path, const Parameters& params,
                         std::span<const Field> fields,
                         const internals::attr::Container& container_attrs, bool has_flatten) {
  TokenStream out;
  // An empty slot means the key has not been seen. For a field of type `Option<T>` the slot is
  // `Option<Option<T>>`, so an explicit null, stored as `Some(None)`, stays distinct from a
  // missing key, `None`.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!is_taken(fields[i])) continue;
    quote_into<"let mut #var: _korvo::#private::Option<#ty> = _korvo::#private::None;">(
        out, "private"_a = kPrivate, "var"_a = field_i(i), "ty"_a = fields[i].ty);
  }
  if (has_flatten) {
    quote_into<
        "let mut __collect = _korvo::#private::Vec::<_korvo::#private::Option<("
        "_korvo::#private::de::Content, _korvo::#private::de::Content)>>::new();">(
        out, "private"_a = kPrivate);
  }
  out.append(key_loop(params, fields, container_attrs, has_flatten));
  // Comes after the loop, so the default is not built when reading a key or value fails, and
  // before the fallback expressions below, so that they can refer to it.
  if (Optional<TokenStream> d = default_stmt(container_attrs)) out.append(std::move(*d));

  // Shadows each slot with its plain value under the same name, so the struct literal can use
  // `__field{i}` directly. The fallback for a missing key is evaluated only in the `None` arm.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!is_taken(fields[i])) continue;
    quote_into<
        "let #var = match #var { _korvo::#private::Some(#var) => #var, _korvo::#private::None "
        "=> #missing };">(
        out, "private"_a = kPrivate, "var"_a = field_i(i),
        "missing"_a = fragment::Match{expr_is_missing(fields[i], container_attrs)});
  }
  // These need the whole buffer, hence their place after the loop. They run in field order over
  // the same `__collect`, so an entry taken out by one is gone for the next. A custom function is
  // called directly here, without the wrapper of `read_value`, because a deserializer is at hand
  // to pass to it.
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    if (!is_flattened(field)) continue;
    const ExpressionPathSyntax* with = field.attrs.deserialize_with();
    TokenStream flat_fn =
        with ? tokens_of(*with)
             : quote_spanned<"_korvo::de::Deserialize::deserialize">(covering_span(field.syntax));
    quote_into<
        "let #var: #ty = #flat_fn(_korvo::#private::de::FlatMapDeserializer(&mut __collect, "
        "_korvo::#private::PhantomData))?;">(out, "private"_a = kPrivate, "var"_a = field_i(i),
                                             "ty"_a = field.ty, "flat_fn"_a = std::move(flat_fn));
  }
  // This must follow the flattened fields, as any entry still `Some` was taken by none of them,
  // and `into_iter` uses up the buffer. Only the first leftover is reported: a key `x` gives
  // "unknown field `x`", and a key that is not readable as a string gives the general message.
  if (has_flatten && container_attrs.deny_unknown_fields()) {
    quote_into<
        "if let _korvo::#private::Some(_korvo::#private::Some((__key, _))) = "
        "__collect.into_iter().filter(_korvo::#private::Option::is_some).next() { "
        "if let _korvo::#private::Some(__key) = _korvo::#private::de::content_as_str(&__key) { "
        "return _korvo::#private::Err(_korvo::de::Error::custom(format_args!(\"unknown field "
        "`{}`\", &__key))); } else { return "
        "_korvo::#private::Err(_korvo::de::Error::custom(format_args!(\"unexpected map "
        "key\"))); } }">(out, "private"_a = kPrivate);
  }

  // Skipped fields never got a local, so their fallback expression goes straight into the literal.
  // For fields `a` (skipped) and `b` the result is `T { a: <fallback>, b: __field1 }`.
  Vec<TokenStream> values;
  values.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].attrs.skip_deserializing()) {
      values.push_back(tokens_of(fragment::Expr{expr_is_missing(fields[i], container_attrs)}));
    } else {
      values.push_back(single_tree(field_i(i)));
    }
  }
  quote_into<"_korvo::#private::Ok(#result)">(
      out, "private"_a = kPrivate, "result"_a = struct_result(target_path, params, fields, values));
  return Fragment::block(std::move(out));
}

// All items go into one block under fixed names. Rust items are visible throughout their block, so
// `visit_map` can name `__Field`, and the key visitor can name `FIELDS`, whatever the order in
// which they are written.
Fragment deserialize(const Parameters& params, std::span<const Field> fields,
                     const internals::attr::Container& container_attrs, StructContext context) {
  DeGenerics g = params.generics_with_de_lifetime();
  LifetimeSyntax de_lifetime = params.de_lifetime();
  TokenStream target_path = target_path_of(params, context);
  // The fallback text reads like "struct Point" or "struct variant Shape::Circle". The result
  // serves both the visitor's `expecting` and the sequence body.
  std::string expecting =
      expecting_text(container_attrs, context.kind == StructContext::Kind::Struct
                                          ? "struct " + params.type_name()
                                          : "struct variant " + params.type_name() +
                                                "::" + context.variant->tree.to_string());

  Vec<FieldWithAliases> keys;
  for (size_t i = 0; i < fields.size(); ++i) {
    // The variant keeps the field's number in `fields`, while its place in `keys` counts only
    // taken fields. With `a` skipped and `b`, `c` taken, `keys` holds `__field1` and `__field2` at
    // positions 0 and 1. The alias sets are borrowed from `fields`.
    if (is_taken(fields[i])) keys.push_back({SyntaxToken(field_i(i)), &fields[i].attrs.aliases()});
  }
  bool flatten = has_flatten(fields);
  fragment::Stmts key_items = deserialize_field_identifier(keys, container_attrs, flatten);

  Optional<TokenStream> seq_method;
  // Flattened fields are matched by key, which a sequence does not have, so they rule out
  // `visit_seq`. With no taken field the parameter becomes `_`, since the sequence is then not
  // read and a `mut __seq` would draw warnings.
  if (context.kind != StructContext::Kind::UntaggedVariant && !flatten) {
    seq_method = quote<
        "#[inline] fn visit_seq<__A>(self, #seq_param: __A) -> "
        "_korvo::#private::Result<Self::Value, __A::Error> where __A: "
        "_korvo::de::SeqAccess<#de_lifetime>, { #seq_body }">(
        "private"_a = kPrivate,
        "seq_param"_a = keys.empty() ? single_tree(TokenTree::ident("_")) : quote<"mut __seq">(),
        "de_lifetime"_a = de_lifetime,
        "seq_body"_a = fragment::Stmts{
            deserialize_seq(target_path, params, fields, true, container_attrs, expecting)});
  }
  fragment::Stmts map_body{deserialize_map(target_path, params, fields, container_attrs, flatten)};

  Optional<TokenStream> seed_impl;
  // Must match the condition under which `newtype_variant_seed` is chosen below: that call needs a
  // seed, so the visitor acts as its own and forwards itself to `deserialize_map`.
  if (context.kind == StructContext::Kind::ExternallyTaggedVariant && flatten) {
    seed_impl = quote<
        "#[automatically_derived] impl #de_impl_generics "
        "_korvo::de::DeserializeSeed<#de_lifetime> for __Visitor #de_ty_generics #where_clause { "
        "type Value = #this_type #ty_generics; fn deserialize<__D>(self, __deserializer: __D) -> "
        "_korvo::#private::Result<Self::Value, __D::Error> where __D: "
        "_korvo::Deserializer<#de_lifetime>, { "
        "_korvo::Deserializer::deserialize_map(__deserializer, self) } }">(
        "private"_a = kPrivate, "de_impl_generics"_a = g.de_impl_generics,
        "de_ty_generics"_a = g.de_ty_generics, "ty_generics"_a = g.ty_generics,
        "where_clause"_a = g.where_clause, "this_type"_a = params.this_type,
        "de_lifetime"_a = de_lifetime);
  }

  Optional<TokenStream> fields_const;
  // With flattening the full set of names is unknown, so there is no list, and the flattened
  // branches of the entry call must not mention `FIELDS`. Otherwise aliases are listed field by
  // field: `{a, x}` and `{b}` give `["a", "x", "b"]`.
  if (!flatten) {
    Vec<Name> names;
    for (const FieldWithAliases& key : keys)
      names.insert(names.end(), key.aliases->begin(), key.aliases->end());
    fields_const = quote<"#[doc(hidden)] const FIELDS: &'static [&'static str] = &[#(#alias),*];">(
        "alias"_a = names);
  }

  TokenStream visitor_value = quote<
      "__Visitor { marker: _korvo::#private::PhantomData::<#this_type #ty_generics>, lifetime: "
      "_korvo::#private::PhantomData, }">("private"_a = kPrivate, "this_type"_a = params.this_type,
                                          "ty_generics"_a = g.ty_generics);
  TokenStream entry_call;
  // Struct and externally tagged bodies pass `FIELDS` along as a hint and switch to a plain map or
  // a seed when flattened. The other two kinds let the input's own shape decide. The surrounding
  // code must bind `__variant` for the externally tagged kind and `__deserializer` for the rest.
  switch (context.kind) {
    case StructContext::Kind::Struct:
      if (flatten) {
        entry_call = quote<"_korvo::Deserializer::deserialize_map(__deserializer, #visitor_value)">(
            "visitor_value"_a = std::move(visitor_value));
      } else {
        entry_call = quote<
            "_korvo::Deserializer::deserialize_struct(__deserializer, #name, FIELDS, "
            "#visitor_value)">("name"_a = container_attrs.name().deserialize_name(),
                               "visitor_value"_a = std::move(visitor_value));
      }
      break;
    case StructContext::Kind::ExternallyTaggedVariant:
      if (flatten) {
        entry_call =
            quote<"_korvo::de::VariantAccess::newtype_variant_seed(__variant, #visitor_value)">(
                "visitor_value"_a = std::move(visitor_value));
      } else {
        entry_call =
            quote<"_korvo::de::VariantAccess::struct_variant(__variant, FIELDS, #visitor_value)">(
                "visitor_value"_a = std::move(visitor_value));
      }
      break;
    case StructContext::Kind::InternallyTaggedVariant:
    case StructContext::Kind::UntaggedVariant:
      entry_call = quote<"_korvo::Deserializer::deserialize_any(__deserializer, #visitor_value)">(
          "visitor_value"_a = std::move(visitor_value));
      break;
  }

  // The entry call comes last and without a semicolon, which makes it the value of the block. The
  // `lifetime` marker is there because Rust rejects a struct with a lifetime parameter that no
  // field uses.
  return Fragment::block(
      quote<"#key_items "
            "#[doc(hidden)] struct __Visitor #de_impl_generics #where_clause { marker: "
            "_korvo::#private::PhantomData<#this_type #ty_generics>, lifetime: "
            "_korvo::#private::PhantomData<&#de_lifetime ()>, } "
            "#[automatically_derived] impl #de_impl_generics _korvo::de::Visitor<#de_lifetime> for "
            "__Visitor #de_ty_generics #where_clause { type Value = #this_type #ty_generics; "
            "fn expecting(&self, __formatter: &mut _korvo::#private::Formatter) -> "
            "_korvo::#private::fmt::Result { _korvo::#private::Formatter::write_str(__formatter, "
            "#expecting) } "
            "#seq_method "
            "#[inline] fn visit_map<__A>(self, mut __map: __A) -> "
            "_korvo::#private::Result<Self::Value, __A::Error> where __A: "
            "_korvo::de::MapAccess<#de_lifetime>, { #map_body } } "
            "#seed_impl #fields_const #entry_call">(
          "key_items"_a = std::move(key_items), "private"_a = kPrivate,
          "de_impl_generics"_a = g.de_impl_generics, "de_ty_generics"_a = g.de_ty_generics,
          "ty_generics"_a = g.ty_generics, "where_clause"_a = g.where_clause,
          "this_type"_a = params.this_type, "de_lifetime"_a = de_lifetime,
          "expecting"_a = string_literal(expecting), "seq_method"_a = std::move(seq_method),
          "map_body"_a = std::move(map_body), "seed_impl"_a = std::move(seed_impl),
          "fields_const"_a = std::move(fields_const), "entry_call"_a = std::move(entry_call)));
}

}  // namespace korvo::de::struct_
