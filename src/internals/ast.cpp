/*
 * Builds the model of a struct or enum from its parsed syntax, reading attributes on the way down
 * from container to variants to fields. `Container::from_ast` drives the work: it reads the
 * container's attributes, builds the data, applies the rename rules and finally runs the checks on
 * the finished model. Problems are recorded in the shared context and the walk goes on, so one run
 * can report several of them. A returned container is thus no sign of success; the caller has to
 * check the context.
 */
#include "src/internals/ast.h"

#include <limits>
#include <string>

#include "platform/internal_error.h"
#include "platform/one_of_members.h"
#include "src/internals/check.h"

namespace korvo::internals {

// Moves on until the iterator stands on a field or is exhausted. The loop steps over variants
// without fields: with 2, 0 and 1 fields, the step after the second field lands in the third
// variant.
void AllFields::iterator::settle() {
  while (fields_ != nullptr && index_ == fields_->size()) {
    // The first comparison keeps the pointer from being advanced past the end, and ends the walk
    // when no variants are left.
    if (variant_ != variant_end_ && ++variant_ != variant_end_) {
      fields_ = &variant_->fields;
      index_ = 0;
    } else {
      fields_ = nullptr;
    }
  }
  // Resets the remaining members too, so an exhausted iterator has the same state as a
  // default-constructed one.
  if (fields_ == nullptr) *this = iterator();
}

AllFields Data::all_fields() const {
  if (const Struct* s = as_struct()) return AllFields(s->fields);
  return AllFields(get<Enum>(value_).variants);
}

bool Data::has_getter() const {
  for (const Field& field : all_fields())
    if (field.attrs.getter()) return true;
  return false;
}

namespace {

// The model keeps its own copy of a name, without the invisible-group marks
// of the place it was read from.
SyntaxToken copy_ident(const SyntaxToken& ident) {
  return SyntaxToken(ident.tree);
}

void apply_rename_rules(Data& data, const attr::Container& attrs) {
  if (Data::Struct* s = data.as_struct()) {
    for (Field& field : s->fields) field.attrs.rename_by_rules(attrs.rename_all_rules());
    return;
  }
  for (Variant& variant : data.as_enum()->variants) {
    // The container's `rename_all` names the variants of an enum, not the fields inside them;
    // those follow the rules worked out next.
    variant.attrs.rename_by_rules(attrs.rename_all_rules());
    // The variant's own rules take precedence, with the container's `rename_all_fields` filling
    // in.
    attr::RenameAllRules field_rules =
        variant.attrs.rename_all_rules().or_(attrs.rename_all_fields_rules());
    for (Field& field : variant.fields) field.attrs.rename_by_rules(field_rules);
  }
}

}  // namespace

Optional<Container> Container::from_ast(const Ctxt& cx, const ItemSyntax& item, Derive derive,
                                        const TokenTree& private_ident) {
  attr::Container attrs = attr::Container::from_ast(cx, item);

  Optional<Data> data;
  if (const auto* s = get_if<ItemSyntax::Struct>(&item.data)) {
    auto [style, fields] =
        ast::struct_from_ast(cx, s->fields, nullptr, attrs.default_(), private_ident);
    data.emplace(Data::Struct{style, std::move(fields)});
  } else if (const auto* e = get_if<ItemSyntax::Enum>(&item.data)) {
    data.emplace(Data::Enum{ast::enum_from_ast(cx, e->variants, attrs.default_(), private_ident)});
  } else {
    // The one path without a model, and it records an error first; `front::expand` relies on that.
    cx.error_spanned_by(item, "Korvo does not support derive for unions");
    return nullopt;
  }

  // Has to run before the checks, so that they see the names after renaming, and while `attrs` has
  // not yet been moved into the container.
  apply_rename_rules(*data, attrs);

  Container container{copy_ident(item.ident), std::move(attrs), std::move(*data), item.generics,
                      item};
  check::check(cx, container, derive);
  return container;
}

namespace ast {

uint32_t index_u32(size_t index) {
  // Throws instead of truncating: 4294967295 still passes, 4294967296 does not.
  if (index > std::numeric_limits<uint32_t>::max())
    internal_error("internal error: position " + std::to_string(index) + " does not fit in u32");
  return static_cast<uint32_t>(index);
}

Vec<Variant> enum_from_ast(const Ctxt& cx, const SeparatedList<VariantSyntax>& variants,
                           const attr::Default& container_default, const TokenTree& private_ident) {
  Vec<Variant> out;
  out.reserve(variants.size());
  for (const VariantSyntax& syntax : variants.elements) {
    attr::Variant attrs = attr::Variant::from_ast(cx, syntax);
    auto [style, fields] =
        struct_from_ast(cx, syntax.fields, &attrs, container_default, private_ident);
    out.push_back(
        Variant{copy_ident(syntax.ident), std::move(attrs), style, std::move(fields), syntax});
  }

  // Untagged variants are tried after the tagged ones, so they must stand last.
  size_t last_tagged = out.size();
  // Searches backwards for the last tagged variant. If there is none, `last_tagged` stays at the
  // size and the loop below does not run.
  for (size_t i = out.size(); i-- > 0;) {
    if (!out[i].attrs.untagged()) {
      last_tagged = i;
      break;
    }
  }
  // For the order tagged, untagged, tagged, untagged, `last_tagged` is 2: the variant at 1 is
  // reported, the one at 3 is fine.
  for (size_t i = 0; i < last_tagged && last_tagged < out.size(); ++i) {
    if (out[i].attrs.untagged())
      cx.error_spanned_by(out[i].ident,
                          "all variants with the #[korvo(untagged)] attribute must be placed at "
                          "the end of the enum");
  }
  return out;
}

std::pair<Style, Vec<Field>> struct_from_ast(const Ctxt& cx, const FieldListSyntax& fields,
                                             const attr::Variant* variant_attrs,
                                             const attr::Default& container_default,
                                             const TokenTree& private_ident) {
  switch (fields.kind) {
    case FieldListSyntax::Kind::Named:
      return {Style::Struct,
              fields_from_ast(cx, fields.fields, variant_attrs, container_default, private_ident)};
    case FieldListSyntax::Kind::Unnamed: {
      // Empty parentheses give a tuple with no fields, not a unit.
      Style style = fields.fields.size() == 1 ? Style::Newtype : Style::Tuple;
      return {style,
              fields_from_ast(cx, fields.fields, variant_attrs, container_default, private_ident)};
    }
    case FieldListSyntax::Kind::Unit:
      break;
  }
  return {Style::Unit, {}};
}

Vec<Field> fields_from_ast(const Ctxt& cx, const SeparatedList<FieldSyntax>& fields,
                           const attr::Variant* variant_attrs,
                           const attr::Default& container_default, const TokenTree& private_ident) {
  Vec<Field> out;
  out.reserve(fields.size());
  for (size_t i = 0; i < fields.elements.size(); ++i) {
    const FieldSyntax& syntax = fields.elements[i];
    MemberSyntax member;
    if (syntax.ident) {
      member.value = copy_ident(*syntax.ident);
    } else {
      // The position counts every declared field, including skipped ones, because it serves as the
      // member name in the generated code.
      member.value = MemberSyntax::Unnamed{index_u32(i), Span::call_site()};
    }
    attr::Field attrs =
        attr::Field::from_ast(cx, i, syntax, variant_attrs, container_default, private_ident);
    out.push_back(Field{std::move(member), std::move(attrs), syntax.ty, syntax});
  }
  return out;
}

}  // namespace ast

// Defaulted here and not in the class, so copying, moving and destroying the model's data is
// compiled in this file.
Data::Data(const Data& o) = default;
Data::Data(Data&& o) noexcept = default;
Data::~Data() = default;

}  // namespace korvo::internals

namespace korvo {
// The forms of the item model, compiled once, here.
KORVO_ONE_OF_MEMBERS(internals::Data::Forms)
}  // namespace korvo
