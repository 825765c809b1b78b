/*
 * Turns the attributes of one struct, enum or union into a Container record. Container::from_ast
 * creates a ContainerSlots, lets read_key fill it key by key, and then moves the slots into the
 * record. Keys whose meaning depends on each other, the tagging keys and the two identifier flags,
 * are stored as they come and judged afterwards by decide_tag and decide_identifier, because a key
 * can be written before its partner. Mistakes in use are recorded in the shared Ctxt and the work
 * goes on, so a record is returned even when errors were found.
 */
#include <string>
#include <utility>

#include "platform/contents.h"
#include "platform/meta.h"
#include "platform/rebuild_assign.h"
#include "src/internals/attr.h"

namespace korvo::internals::attr {

namespace {

using symbol::BOUND;
using symbol::CONTENT;
using symbol::CRATE;
using symbol::DEFAULT;
using symbol::DENY_UNKNOWN_FIELDS;
using symbol::EXPECTING;
using symbol::FIELD_IDENTIFIER;
using symbol::FROM;
using symbol::INTO;
using symbol::NON_EXHAUSTIVE;
using symbol::REMOTE;
using symbol::RENAME;
using symbol::RENAME_ALL;
using symbol::RENAME_ALL_FIELDS;
using symbol::REPR;
using symbol::TAG;
using symbol::TRANSPARENT;
using symbol::TRY_FROM;
using symbol::UNTAGGED;
using symbol::VARIANT_IDENTIFIER;

// Structs are split by field list because `default` needs a struct with fields and `tag` needs an
// enum or named fields.
enum class Shape : uint8_t { Enum, NamedStruct, TupleStruct, UnitStruct, Union };

// The get of the Struct alternative relies on the two tests before it having ruled out Enum and
// Union.
Shape shape_of(const ItemSyntax& item) {
  if (holds_alternative<ItemSyntax::Enum>(item.data)) return Shape::Enum;
  if (holds_alternative<ItemSyntax::Union>(item.data)) return Shape::Union;
  const FieldListSyntax& fields = get<ItemSyntax::Struct>(item.data).fields;
  if (fields.is_named()) return Shape::NamedStruct;
  if (fields.is_unnamed()) return Shape::TupleStruct;
  return Shape::UnitStruct;
}

// Judges by the kind of field list and counts nothing, so a list without entries still passes if
// it is of the named or unnamed kind.
bool is_struct_with_fields(Shape s) {
  return s == Shape::NamedStruct || s == Shape::TupleStruct;
}

// The name carries the span of the literal, not that of the key.
Name name_of(const StringLiteralSyntax& lit) {
  return Name{string_value(lit), lit.span()};
}

// `remote = "Self"` names the item itself.
PathSyntax path_of_ident(const SyntaxToken& ident) {
  // One segment without arguments: for `struct Foo<T>` the path is `Foo`, with no `<T>`.
  PathSyntax path;
  path.segments.elements.push_back(PathSegment{SyntaxToken(ident.tree), {}});
  return path;
}

// `packed` among the top-level arguments of `#[repr(...)]`.
bool repr_is_packed(const AttributeSyntax& attr) {
  // Arguments that do not parse count as not packed, and the parse error is dropped here without a
  // message.
  Result<TokenStream> args = parse_attribute_args(attr);
  if (!args) return false;
  // In `packed(2)` the tokens are the identifier `packed` and then a group, so the identifier
  // alone is enough for a match.
  for (const TokenTree& tree : *args)
    if (tree.is_ident("packed")) return true;
  return false;
}

// The slots of one container, alive while its attributes are read.
struct ContainerSlots {
  // Both halves of a serialize/deserialize pair are created with the same symbol, since one key
  // can fill either of them.
  explicit ContainerSlots(const Ctxt& cx)
      : ser_name(Attr<Name>::none(cx, RENAME)),
        de_name(Attr<Name>::none(cx, RENAME)),
        transparent(BoolAttr::none(cx, TRANSPARENT)),
        deny_unknown_fields(BoolAttr::none(cx, DENY_UNKNOWN_FIELDS)),
        default_value(Attr<Default>::none(cx, DEFAULT)),
        rename_all_ser(Attr<RenameRule>::none(cx, RENAME_ALL)),
        rename_all_de(Attr<RenameRule>::none(cx, RENAME_ALL)),
        rename_all_fields_ser(Attr<RenameRule>::none(cx, RENAME_ALL_FIELDS)),
        rename_all_fields_de(Attr<RenameRule>::none(cx, RENAME_ALL_FIELDS)),
        ser_bound(Attr<Predicates>::none(cx, BOUND)),
        de_bound(Attr<Predicates>::none(cx, BOUND)),
        untagged(BoolAttr::none(cx, UNTAGGED)),
        tag(Attr<std::string>::none(cx, TAG)),
        content(Attr<std::string>::none(cx, CONTENT)),
        type_from(Attr<TypeSyntax>::none(cx, FROM)),
        type_try_from(Attr<TypeSyntax>::none(cx, TRY_FROM)),
        type_into(Attr<TypeSyntax>::none(cx, INTO)),
        remote(Attr<PathSyntax>::none(cx, REMOTE)),
        field_identifier(BoolAttr::none(cx, FIELD_IDENTIFIER)),
        variant_identifier(BoolAttr::none(cx, VARIANT_IDENTIFIER)),
        korvo_path(Attr<PathSyntax>::none(cx, CRATE)),
        expecting(Attr<std::string>::none(cx, EXPECTING)) {}

  Attr<Name> ser_name;
  Attr<Name> de_name;
  BoolAttr transparent;
  BoolAttr deny_unknown_fields;
  Attr<Default> default_value;
  Attr<RenameRule> rename_all_ser;
  Attr<RenameRule> rename_all_de;
  // Stays empty unless the item is an enum; for other shapes read_key records an error instead.
  Attr<RenameRule> rename_all_fields_ser;
  Attr<RenameRule> rename_all_fields_de;
  Attr<Predicates> ser_bound;
  Attr<Predicates> de_bound;
  // Goes to decide_tag together with tag and content, because the three are valid only in certain
  // combinations.
  BoolAttr untagged;
  Attr<std::string> tag;
  Attr<std::string> content;
  Attr<TypeSyntax> type_from;
  Attr<TypeSyntax> type_try_from;
  Attr<TypeSyntax> type_into;
  Attr<PathSyntax> remote;
  BoolAttr field_identifier;
  BoolAttr variant_identifier;
  // Filled by the `crate` key.
  Attr<PathSyntax> korvo_path;
  Attr<std::string> expecting;
};

// One key of a container's `#[korvo(...)]`; an error returned ends the
// attribute.
Status read_key(const Ctxt& cx, const ItemSyntax& item, ContainerSlots& s, MetaItemCursor& meta) {
  const Shape shape = shape_of(item);
  const PathSyntax& key = meta.path();
  // Records the message without returning it. The branch then reaches the nullopt at the end, so a
  // key on the wrong kind of item does not stop the keys after it from being read.
  auto shape_error = [&](const char* message) { cx.parse_error(meta.error_at_path(message)); };

  if (RENAME.matches(key)) {
    Result<StringPair> sides = get_renames(cx, RENAME, meta);
    if (!sides) return std::move(sides).error();
    // Either side can be absent, and its slot is then left as it was.
    if (sides->first) s.ser_name.set(key, name_of(*sides->first));
    if (sides->second) s.de_name.set(key, name_of(*sides->second));
  } else if (RENAME_ALL.matches(key)) {
    return read_rename_rules(cx, RENAME_ALL, meta, s.rename_all_ser, s.rename_all_de);
  } else if (RENAME_ALL_FIELDS.matches(key)) {
    if (shape == Shape::Enum)
      return read_rename_rules(cx, RENAME_ALL_FIELDS, meta, s.rename_all_fields_ser,
                               s.rename_all_fields_de);
    // The value is parsed on a non-enum as well. If it is malformed, that error is returned and
    // the message about enums is not recorded.
    Result<StringPair> sides = get_renames(cx, RENAME_ALL_FIELDS, meta);
    if (!sides) return std::move(sides).error();
    shape_error("#[korvo(rename_all_fields)] can only be used on enums");
  } else if (TRANSPARENT.matches(key)) {
    s.transparent.set_true(key);
  } else if (DENY_UNKNOWN_FIELDS.matches(key)) {
    s.deny_unknown_fields.set_true(key);
  } else if (DEFAULT.matches(key)) {
    // The two forms are told apart by peeking: `default = "path"` names a function to call, a bare
    // `default` stands for the standard one.
    if (meta.peek_token('=')) {
      auto path = parse_lit_into_expr_path(cx, DEFAULT, meta);
      if (!path) return std::move(path).error();
      // An empty optional is different from an error: nothing is stored, the shape is not checked,
      // and reading goes on with the next key. The literal-valued keys below follow the same
      // pattern.
      if (*path) {
        if (is_struct_with_fields(shape))
          s.default_value.set(key, Default::from_path(std::move(**path)));
        else if (shape == Shape::UnitStruct)
          shape_error("#[korvo(default = \"...\")] can only be used on structs that have fields");
        else
          shape_error("#[korvo(default = \"...\")] can only be used on structs");
      }
    } else if (is_struct_with_fields(shape)) {
      s.default_value.set(key, Default::standard());
    } else if (shape == Shape::UnitStruct) {
      // A unit struct's field list prints no tokens: the message lands at the
      // call site.
      cx.error_spanned_by(get<ItemSyntax::Struct>(item.data).fields,
                          "#[korvo(default)] can only be used on structs that have fields");
    } else {
      // Enums and unions end up here.
      shape_error("#[korvo(default)] can only be used on structs");
    }
  } else if (BOUND.matches(key)) {
    return read_bound(cx, meta, s.ser_bound, s.de_bound);
  } else if (UNTAGGED.matches(key)) {
    if (shape == Shape::Enum)
      s.untagged.set_true(key);
    else
      shape_error("#[korvo(untagged)] can only be used on enums");
  } else if (TAG.matches(key)) {
    auto lit = get_lit_str(cx, TAG, meta);
    if (!lit) return std::move(lit).error();
    if (*lit) {
      // Tuple structs, unit structs and unions are refused. Whether `tag` fits the variants of an
      // enum is checked later, in decide_tag.
      if (shape == Shape::Enum || shape == Shape::NamedStruct)
        s.tag.set(key, string_value(**lit));
      else
        shape_error(
            "#[korvo(tag = \"...\")] can only be used on enums and structs with named fields");
    }
  } else if (CONTENT.matches(key)) {
    auto lit = get_lit_str(cx, CONTENT, meta);
    if (!lit) return std::move(lit).error();
    if (*lit) {
      if (shape == Shape::Enum)
        s.content.set(key, string_value(**lit));
      else
        shape_error("#[korvo(content = \"...\")] can only be used on enums");
    }
  } else if (FROM.matches(key) || TRY_FROM.matches(key) || INTO.matches(key)) {
    // The slot and the keyword below are picked by the same tests in the same order. A change to
    // one has to be made to the other, or a value would be stored under one key and reported under
    // another.
    Attr<TypeSyntax>& slot = FROM.matches(key)       ? s.type_from
                             : TRY_FROM.matches(key) ? s.type_try_from
                                                     : s.type_into;
    Symbol keyword = FROM.matches(key) ? FROM : TRY_FROM.matches(key) ? TRY_FROM : INTO;
    auto ty = parse_lit_into_ty(cx, keyword, meta);
    if (!ty) return std::move(ty).error();
    // The optional is handed over as it is, so an empty one needs no branch here.
    slot.set_opt(key, std::move(*ty));
  } else if (REMOTE.matches(key)) {
    auto path = parse_lit_into_path(cx, REMOTE, meta);
    if (!path) return std::move(path).error();
    if (*path) {
      // On `struct Foo`, `remote = "Self"` stores the path `Foo`; another path is stored as
      // written.
      if (Symbol("Self").matches(**path))
        s.remote.set(key, path_of_ident(item.ident));
      else
        s.remote.set(key, std::move(**path));
    }
  } else if (FIELD_IDENTIFIER.matches(key)) {
    // The shape is not tested here for either identifier flag; decide_identifier does that once
    // both are known.
    s.field_identifier.set_true(key);
  } else if (VARIANT_IDENTIFIER.matches(key)) {
    s.variant_identifier.set_true(key);
  } else if (CRATE.matches(key)) {
    auto path = parse_lit_into_path(cx, CRATE, meta);
    if (!path) return std::move(path).error();
    s.korvo_path.set_opt(key, std::move(*path));
  } else if (EXPECTING.matches(key)) {
    auto lit = get_lit_str(cx, EXPECTING, meta);
    if (!lit) return std::move(lit).error();
    if (*lit) s.expecting.set(key, string_value(**lit));
  } else {
    // Returned rather than recorded, so the keys that follow in the same attribute are not read.
    return meta.error_at_path("unknown korvo container attribute `" + key_text(key) + "`");
  }
  // An empty status means the attribute can continue, which includes the case where a shape error
  // was just recorded.
  return nullopt;
}

}  // namespace

// Picks the representation from which of the three keys were given: none is external, `untagged`
// alone is untagged, `tag` alone is internal, `tag` with `content` is adjacent. The other four
// combinations record an error and fall back to external. The slots are taken by value and used
// up.
TagType decide_tag(const Ctxt& cx, const ItemSyntax& item, BoolAttr untagged, Attr<std::string> tag,
                   Attr<std::string> content) {
  // Each result is empty if the key was not given. Otherwise first holds the tokens that messages
  // point at and second holds the value.
  auto u = std::move(untagged).into_attr().get_with_tokens();
  auto t = std::move(tag).get_with_tokens();
  auto c = std::move(content).get_with_tokens();

  if (!u && !t && !c) return TagType::external();
  if (u && !t && !c) return TagType::untagged();
  if (!u && t && !c) {
    // `tag` is also accepted on structs with named fields, which have no variants to check.
    if (const auto* e = get_if<ItemSyntax::Enum>(&item.data)) {
      for (const VariantSyntax& variant : e->variants.elements) {
        // Among variants with unnamed fields exactly one field is allowed: `A(u8)` passes, `A(u8,
        // u8)` with size 2 is reported. Named and unit variants are not affected.
        if (variant.fields.is_unnamed() && variant.fields.fields.size() != 1) {
          cx.error_spanned_by(variant,
                              "#[korvo(tag = \"...\")] cannot be used with tuple variants");
          // One message is enough, so the search ends at the first offending variant.
          break;
        }
      }
    }
    // Returned even if a variant was reported above; the error is already in the Ctxt.
    return TagType::internal(std::move(t->second));
  }
  if (!u && t && c) return TagType::adjacent(std::move(t->second), std::move(c->second));
  if (!u && !t && c) {
    cx.error_spanned_by(c->first,
                        "#[korvo(tag = \"...\", content = \"...\")] must be used together");
  } else if (u && t && !c) {
    // The same message is recorded at both keys, so each of the conflicting places is marked.
    const char* message = "enum cannot be both untagged and internally tagged";
    cx.error_spanned_by(u->first, message);
    cx.error_spanned_by(t->first, message);
  } else if (u && !t && c) {
    const char* message = "untagged enum cannot have #[korvo(content = \"...\")]";
    cx.error_spanned_by(u->first, message);
    cx.error_spanned_by(c->first, message);
  } else {
    // Only the case with all three keys present is left here, which is why the three results can
    // be dereferenced without a test.
    const char* message = "untagged enum cannot have #[korvo(tag = \"...\", content = \"...\")]";
    cx.error_spanned_by(u->first, message);
    cx.error_spanned_by(t->first, message);
    cx.error_spanned_by(c->first, message);
  }
  return TagType::external();
}

// Reduces the two flags to one value. None is the answer both when no flag was given and when the
// flags were refused.
Identifier decide_identifier(const Ctxt& cx, const ItemSyntax& item, BoolAttr field_identifier,
                             BoolAttr variant_identifier) {
  auto f = std::move(field_identifier).into_attr().get_with_tokens();
  auto v = std::move(variant_identifier).into_attr().get_with_tokens();
  const bool is_enum = holds_alternative<ItemSyntax::Enum>(item.data);

  // Tested before the item kind, so a struct carrying both flags gets this conflict message and
  // not the one about enums.
  if (f && v) {
    const char* message =
        "#[korvo(field_identifier)] and #[korvo(variant_identifier)] cannot both be set";
    cx.error_spanned_by(f->first, message);
    cx.error_spanned_by(v->first, message);
    return Identifier::None;
  }
  if (f) {
    if (is_enum) return Identifier::Field;
    // The message points at the item's keyword, not at the attribute key.
    cx.error_spanned_by(item.keyword.tree,
                        "#[korvo(field_identifier)] can only be used on an enum");
  } else if (v) {
    if (is_enum) return Identifier::Variant;
    cx.error_spanned_by(item.keyword.tree,
                        "#[korvo(variant_identifier)] can only be used on an enum");
  }
  return Identifier::None;
}

Container Container::from_ast(const Ctxt& cx, const ItemSyntax& item) {
  ContainerSlots s(cx);

  // Has to finish before a slot is moved out below; a key read later would no longer reach the
  // record.
  for_each_korvo_key(cx, item.attrs,
                     [&](MetaItemCursor& meta) { return read_key(cx, item, s, meta); });

  // `#[non_exhaustive]` is an attribute of its own and not a `korvo` key, so it is looked up in
  // the item's list. It counts only in its bare form.
  bool non_exhaustive = false;
  for (const AttributeSyntax& attr : item.attrs)
    if (attr.is_bare() && NON_EXHAUSTIVE.matches(attr.path)) non_exhaustive = true;

  // An item can carry several `repr` attributes; one with `packed` is enough.
  bool is_packed = false;
  for (const AttributeSyntax& attr : item.attrs)
    if (REPR.matches(attr.path) && repr_is_packed(attr)) is_packed = true;

  Container c(MultiName::from_attrs(Name::from(unraw(item.ident)), std::move(s.ser_name),
                                    std::move(s.de_name)));
  // From here on a slot is moved out once and must not be read again.
  c.transparent_ = std::move(s.transparent).get();
  c.deny_unknown_fields_ = std::move(s.deny_unknown_fields).get();
  // Without a usable `default` key the record gets a default-constructed Default.
  c.default_value_ = std::move(s.default_value).get().value_or(Default());
  // The pair is filled by position: serialize first, deserialize second. Swapping them would
  // compile, since both have the same type.
  c.rename_all_rules_ = {std::move(s.rename_all_ser).get().value_or(RenameRule::None),
                         std::move(s.rename_all_de).get().value_or(RenameRule::None)};
  c.rename_all_fields_rules_ = {std::move(s.rename_all_fields_ser).get().value_or(RenameRule::None),
                                std::move(s.rename_all_fields_de).get().value_or(RenameRule::None)};
  c.ser_bound_ = std::move(s.ser_bound).get();
  c.de_bound_ = std::move(s.de_bound).get();
  // Called after the last key was read, because a `content` written first may still be followed by
  // its `tag`.
  c.tag_ = decide_tag(cx, item, std::move(s.untagged), std::move(s.tag), std::move(s.content));
  c.type_from_ = std::move(s.type_from).get();
  c.type_try_from_ = std::move(s.type_try_from).get();
  c.type_into_ = std::move(s.type_into).get();
  c.remote_ = std::move(s.remote).get();
  c.identifier_ =
      decide_identifier(cx, item, std::move(s.field_identifier), std::move(s.variant_identifier));
  c.custom_korvo_path_ = std::move(s.korvo_path).get();
  c.is_packed_ = is_packed;
  c.expecting_ = std::move(s.expecting).get();
  c.non_exhaustive_ = non_exhaustive;
  return c;
}

Container::Container(const Container& o) = default;
Container::Container(Container&& o) noexcept = default;
// Rebuilt, not assigned member by member: see rebuild_assign.
Container& Container::operator=(const Container& o) {
  return rebuild_assign(*this, o);
}
// Because of noexcept, an exception leaving the rebuild would end the program instead of reaching
// the caller.
Container& Container::operator=(Container&& o) noexcept {
  return rebuild_assign(*this, std::move(o));
}
Container::~Container() = default;

}  // namespace korvo::internals::attr
