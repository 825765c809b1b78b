// Struct bodies, and the per-field statements that tuple and struct variant
// bodies reuse.

#include <cstdint>
#include <string>
#include <utility>

#include "platform/internal_error.h"
#include "platform/template.h"
#include "src/field_i.h"
#include "src/private.h"
#include "src/ser.h"

namespace korvo::ser {

using internals::Field;
namespace attr = internals::attr;

namespace {

// Builds the generated serialize bodies for structs as token streams. Unit and newtype structs
// become a single call; the other bodies open a state named __korvo_state, run one statement per
// written field and finish with the trait's end. serialize_struct chooses between the struct form
// and the map form, and the two visitors produce the field statements. Those statements need
// __korvo_state in scope and a surrounding function that can return through the ? operator. The
// length and the statements come from separate passes, so both must apply the same skip rules.
struct TraitNames {
  const char* trait;
  const char* method;
};

TraitNames names_of(TupleTrait trait) {
  switch (trait) {
    case TupleTrait::SerializeTuple:
      return {"SerializeTuple", "serialize_element"};
    case TupleTrait::SerializeTupleStruct:
      return {"SerializeTupleStruct", "serialize_field"};
    case TupleTrait::SerializeTupleVariant:
      return {"SerializeTupleVariant", "serialize_field"};
  }
  internal_error("internal error: entered unreachable code");
}

const char* trait_of(StructTrait trait) {
  switch (trait) {
    case StructTrait::SerializeMap:
      return "SerializeMap";
    case StructTrait::SerializeStruct:
      return "SerializeStruct";
    case StructTrait::SerializeStructVariant:
      return "SerializeStructVariant";
  }
  internal_error("internal error: entered unreachable code");
}

// Both identifiers carry the span, so a compile error about the generated call points at that
// place in the user's source. SerializeStruct with skip_field gives
// _korvo::ser::SerializeStruct::skip_field.
TokenStream method_path(const char* trait, const char* method, Span span) {
  return quote_spanned<"_korvo::ser::#trait::#method">(span, "trait"_a = make_ident(trait, span),
                                                       "method"_a = make_ident(method, span));
}

MemberSyntax index_member(size_t i) {
  return MemberSyntax{MemberSyntax::Unnamed{internals::ast::index_u32(i), Span{}}};
}

// `if #skip_path(#field_expr) { 0 } else { 1 }`, or `1` without a predicate.
TokenStream length_term(const Field& field, const TokenStream& field_expr) {
  // The predicate runs in the generated code, not here. It must test the same value as the field
  // statement, or the announced length and the written fields would disagree.
  const ExpressionPathSyntax* skip_if = field.attrs.skip_serializing_if();
  if (!skip_if) return single_tree(int_literal(1));
  return quote<"if #skip_path(#field_expr) { 0 } else { 1 }">("skip_path"_a = *skip_if,
                                                              "field_expr"_a = field_expr);
}

// `#sum + #term` for each field, folded onto `start`.
void add_term(TokenStream& sum, TokenStream term) {
  quote_into<"+ #term">(sum, "term"_a = std::move(term));
}

}  // namespace

TokenStream serialize_element(TupleTrait trait, Span span) {
  TraitNames n = names_of(trait);
  return method_path(n.trait, n.method, span);
}

// Maps call the method serialize_entry, but it takes state, key and value in the same order, so
// callers can use one template for both.
TokenStream serialize_field(StructTrait trait, Span span) {
  return method_path(trait_of(trait),
                     trait == StructTrait::SerializeMap ? "serialize_entry" : "serialize_field",
                     span);
}

Optional<TokenStream> skip_field(StructTrait trait, Span span) {
  if (trait == StructTrait::SerializeMap) return nullopt;
  return method_path(trait_of(trait), "skip_field", span);
}

Optional<TokenStream> mut_if(bool is_mut) {
  if (!is_mut) return nullopt;
  return single_tree(TokenTree::ident("mut"));
}

TokenStream get_member(const Parameters& params, const Field& field, const MemberSyntax& member) {
  const ExpressionPathSyntax* getter = field.attrs.getter();
  if (!params.remote_impl) {
    if (getter) {
      internal_error(
          "internal error: entered unreachable code: getter is only allowed for remote impls");
    }
    // Rust rejects a reference to a packed field that may be unaligned. The inner braces copy the
    // value into a temporary and the borrow is taken from that, so the field type has to be
    // copyable.
    if (params.is_packed) {
      return quote<"&{#self_ident.#member}">("self_ident"_a = params.self_ident,
                                             "member"_a = member);
    }
    return quote<"&#self_ident.#member">("self_ident"_a = params.self_ident, "member"_a = member);
  }
  // A getter takes the place of direct field access. Naming the field type in constrain ties the
  // result to the declared type.
  if (getter) {
    return quote<"_korvo::#private::ser::constrain::<#ty>(&#getter(#self_ident))">(
        "private"_a = kPrivate, "ty"_a = field.ty, "getter"_a = *getter,
        "self_ident"_a = params.self_ident);
  }
  TokenStream access =
      params.is_packed
          ? quote<"&{#self_ident.#member}">("self_ident"_a = params.self_ident, "member"_a = member)
          : quote<"&#self_ident.#member">("self_ident"_a = params.self_ident, "member"_a = member);
  return quote<"_korvo::#private::ser::constrain::<#ty>(#access)">(
      "private"_a = kPrivate, "ty"_a = field.ty, "access"_a = std::move(access));
}

Fragment serialize_unit_struct(const attr::Container& container_attrs) {
  return Fragment::expr(quote<"_korvo::Serializer::serialize_unit_struct(__serializer, #name)">(
      "name"_a = container_name(container_attrs)));
}

Fragment serialize_newtype_struct(const Parameters& params, const Field& field,
                                  const attr::Container& container_attrs) {
  TokenStream expr = get_member(params, field, index_member(0));
  // The wrapper is built around the plain access expression, so that expression has to exist
  // before this step.
  if (const ExpressionPathSyntax* with = field.attrs.serialize_with()) {
    expr = wrap_serialize_field_with(params, field.ty, *with, expr);
  }
  return Fragment::expr(quote<"#func(__serializer, #name, #expr)">(
      "func"_a = quote_spanned<"_korvo::Serializer::serialize_newtype_struct">(
          covering_span(field.syntax)),
      "name"_a = container_name(container_attrs), "expr"_a = std::move(expr)));
}

Fragment serialize_tuple_struct(const Parameters& params, const Vec<Field>& fields,
                                const attr::Container& container_attrs) {
  Vec<TokenStream> stmts =
      serialize_tuple_struct_visitor(fields, params, false, TupleTrait::SerializeTupleStruct);
  TokenStream len = single_tree(int_literal(0));
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    if (field.attrs.skip_serializing()) continue;
    add_term(len, length_term(field, get_member(params, field, index_member(i))));
  }
  return Fragment::block(
      quote<"let #mut __korvo_state = "
            "    _korvo::Serializer::serialize_tuple_struct(__serializer, #name, #len)?;"
            "#(#stmts)*"
            "_korvo::ser::SerializeTupleStruct::end(__korvo_state)">(
          "mut"_a = mut_if(any_serialized(fields)), "name"_a = container_name(container_attrs),
          "len"_a = std::move(len), "stmts"_a = stmts));
}

Fragment serialize_struct(const Parameters& params, const Vec<Field>& fields,
                          const attr::Container& container_attrs) {
  constexpr uint64_t kMax = UINT32_MAX;
  if (fields.size() > kMax) {
    internal_error("too many fields in " + container_name(container_attrs).to_string() + ": " +
                   std::to_string(fields.size()) + ", maximum supported count is " +
                   std::to_string(kMax));
  }
  for (const Field& field : fields) {
    if (field.attrs.flatten() && !field.attrs.skip_serializing()) {
      return serialize_struct_as_map(params, fields, container_attrs);
    }
  }
  return serialize_struct_as_struct(params, fields, container_attrs);
}

Fragment serialize_struct_as_struct(const Parameters& params, const Vec<Field>& fields,
                                    const attr::Container& container_attrs) {
  Vec<TokenStream> stmts =
      serialize_struct_visitor(fields, params, false, StructTrait::SerializeStruct);
  TokenStream tag = serialize_struct_tag_field(container_attrs, StructTrait::SerializeStruct);
  const bool has_tag_entry = !tag.empty();
  TokenStream len = has_tag_entry ? quote<"true as usize">() : quote<"false as usize">();
  for (const Field& field : fields) {
    if (field.attrs.skip_serializing()) continue;
    add_term(len, length_term(field, get_member(params, field, field.member)));
  }
  return Fragment::block(
      quote<"let #mut __korvo_state = "
            "    _korvo::Serializer::serialize_struct(__serializer, #name, #len)?;"
            "#tag"
            "#(#stmts)*"
            "_korvo::ser::SerializeStruct::end(__korvo_state)">(
          "mut"_a = mut_if(any_serialized(fields) || has_tag_entry),
          "name"_a = container_name(container_attrs), "len"_a = std::move(len),
          "tag"_a = std::move(tag), "stmts"_a = stmts));
}

Fragment serialize_struct_as_map(const Parameters& params, const Vec<Field>& fields,
                                 const attr::Container& container_attrs) {
  Vec<TokenStream> stmts =
      serialize_struct_visitor(fields, params, false, StructTrait::SerializeMap);
  TokenStream tag = serialize_struct_tag_field(container_attrs, StructTrait::SerializeMap);
  const bool has_tag_entry = !tag.empty();
  return Fragment::block(quote<"let #mut __korvo_state = _korvo::Serializer::serialize_map("
                               "    __serializer, _korvo::#private::None)?;"
                               "#tag"
                               "#(#stmts)*"
                               "_korvo::ser::SerializeMap::end(__korvo_state)">(
      "mut"_a = mut_if(any_serialized(fields) || has_tag_entry), "private"_a = kPrivate,
      "tag"_a = std::move(tag), "stmts"_a = stmts));
}

// Writes the container's serialized name under the tag key. Other tag kinds return no tokens, and
// both callers read that emptiness as no extra entry.
TokenStream serialize_struct_tag_field(const attr::Container& container_attrs,
                                       StructTrait struct_trait) {
  const attr::TagType& tag = container_attrs.tag();
  if (tag.kind() != attr::TagType::Kind::Internal) return {};
  return quote<"#func(&mut __korvo_state, #tag_name, #name)?;">(
      "func"_a = serialize_field(struct_trait, Span::call_site()),
      "tag_name"_a = string_literal(tag.tag()), "name"_a = container_name(container_attrs));
}

Vec<TokenStream> serialize_tuple_struct_visitor(const Vec<Field>& fields, const Parameters& params,
                                                bool is_enum, TupleTrait tuple_trait) {
  Vec<TokenStream> out;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    if (field.attrs.skip_serializing()) continue;
    TokenStream expr =
        is_enum ? single_tree(de::field_i(i)) : get_member(params, field, index_member(i));
    Optional<TokenStream> skip;
    if (const ExpressionPathSyntax* skip_if = field.attrs.skip_serializing_if()) {
      skip = quote<"#skip_path(#expr)">("skip_path"_a = *skip_if, "expr"_a = expr);
    }
    if (const ExpressionPathSyntax* with = field.attrs.serialize_with()) {
      expr = wrap_serialize_field_with(params, field.ty, *with, expr);
    }
    TokenStream ser = quote<"#func(&mut __korvo_state, #expr)?;">(
        "func"_a = serialize_element(tuple_trait, covering_span(field.syntax)),
        "expr"_a = std::move(expr));
    if (skip) {
      out.push_back(
          quote<"if !#skip { #ser }">("skip"_a = std::move(*skip), "ser"_a = std::move(ser)));
    } else {
      out.push_back(std::move(ser));
    }
  }
  return out;
}

Vec<TokenStream> serialize_struct_visitor(const Vec<Field>& fields, const Parameters& params,
                                          bool is_enum, StructTrait struct_trait) {
  Vec<TokenStream> out;
  for (const Field& field : fields) {
    if (field.attrs.skip_serializing()) continue;
    const Span span = covering_span(field.syntax);
    TokenStream expr = is_enum ? tokens_of(field.member) : get_member(params, field, field.member);
    const internals::Name& key = field.attrs.name().serialize_name();
    Optional<TokenStream> skip;
    if (const ExpressionPathSyntax* skip_if = field.attrs.skip_serializing_if()) {
      skip = quote<"#skip_path(#expr)">("skip_path"_a = *skip_if, "expr"_a = expr);
    }
    if (const ExpressionPathSyntax* with = field.attrs.serialize_with()) {
      expr = wrap_serialize_field_with(params, field.ty, *with, expr);
    }
    TokenStream ser;
    if (field.attrs.flatten()) {
      ser = quote<
          "#serialize(&#expr, _korvo::#private::ser::FlatMapSerializer(&mut __korvo_state))?;">(
          "serialize"_a = quote_spanned<"_korvo::Serialize::serialize">(span),
          "expr"_a = std::move(expr), "private"_a = kPrivate);
    } else {
      ser = quote<"#func(&mut __korvo_state, #key, #expr)?;">(
          "func"_a = serialize_field(struct_trait, span), "key"_a = key,
          "expr"_a = std::move(expr));
    }
    if (!skip) {
      out.push_back(std::move(ser));
    } else if (Optional<TokenStream> skip_func = skip_field(struct_trait, span)) {
      out.push_back(quote<"if !#skip { #ser } else { #skip_func(&mut __korvo_state, #key)?; }">(
          "skip"_a = std::move(*skip), "ser"_a = std::move(ser),
          "skip_func"_a = std::move(*skip_func), "key"_a = key));
    } else {
      out.push_back(
          quote<"if !#skip { #ser }">("skip"_a = std::move(*skip), "ser"_a = std::move(ser)));
    }
  }
  return out;
}

}  // namespace korvo::ser
