/*
 * Turns the `#[korvo(...)]` attributes of one enum variant into a Variant record, and holds the
 * key readers whose declarations offer them to fields as well. Variant::from_ast creates a set of
 * empty slots, lets read_key fill them one key at a time, and then moves their contents into the
 * record. Problems travel in two ways: some are recorded in the shared Ctxt and reading goes on,
 * while a returned Status error ends the attribute being read. Case conversion is a separate step,
 * because rename_by_rules takes its rules from the caller and must know which names were given
 * explicitly.
 */
#include "src/internals/attr_variant.h"

#include <string>
#include <utility>

#include "platform/meta.h"
#include "platform/rebuild_assign.h"
#include "platform/vec.h"

namespace korvo::internals::attr {

namespace {

using symbol::ALIAS;
using symbol::BORROW;
using symbol::BOUND;
using symbol::DESERIALIZE_WITH;
using symbol::OTHER;
using symbol::RENAME;
using symbol::RENAME_ALL;
using symbol::SERIALIZE_WITH;
using symbol::SKIP;
using symbol::SKIP_DESERIALIZING;
using symbol::SKIP_SERIALIZING;
using symbol::UNTAGGED;
using symbol::WITH;

// The slots of one variant, alive while its attributes are read.
struct VariantSlots {
  // The serialize and deserialize slots of `rename`, `rename_all` and `bound` are created under
  // the same symbol, since one key feeds both sides.
  explicit VariantSlots(const Ctxt& cx)
      : ser_name(Attr<Name>::none(cx, RENAME)),
        de_name(Attr<Name>::none(cx, RENAME)),
        aliases(VecAttr<Name>::none(cx, RENAME)),
        skip_deserializing(BoolAttr::none(cx, SKIP_DESERIALIZING)),
        skip_serializing(BoolAttr::none(cx, SKIP_SERIALIZING)),
        rename_all_ser(Attr<RenameRule>::none(cx, RENAME_ALL)),
        rename_all_de(Attr<RenameRule>::none(cx, RENAME_ALL)),
        ser_bound(Attr<Predicates>::none(cx, BOUND)),
        de_bound(Attr<Predicates>::none(cx, BOUND)),
        other(BoolAttr::none(cx, OTHER)),
        serialize_with(Attr<ExpressionPathSyntax>::none(cx, SERIALIZE_WITH)),
        deserialize_with(Attr<ExpressionPathSyntax>::none(cx, DESERIALIZE_WITH)),
        borrow(Attr<BorrowAttribute>::none(cx, BORROW)),
        untagged(BoolAttr::none(cx, UNTAGGED)) {}

  Attr<Name> ser_name;
  Attr<Name> de_name;
  VecAttr<Name> aliases;
  BoolAttr skip_deserializing;
  BoolAttr skip_serializing;
  Attr<RenameRule> rename_all_ser;
  Attr<RenameRule> rename_all_de;
  Attr<Predicates> ser_bound;
  Attr<Predicates> de_bound;
  BoolAttr other;
  // Filled by `serialize_with` or by `with`, which writes this slot and the next one together.
  Attr<ExpressionPathSyntax> serialize_with;
  Attr<ExpressionPathSyntax> deserialize_with;
  Attr<BorrowAttribute> borrow;
  BoolAttr untagged;
};

// True for `A(T)`, false for `A`, `A(T, U)` and `A { x: T }`: the fields must be unnamed and
// exactly one.
bool is_newtype(const VariantSyntax& variant) {
  return variant.fields.is_unnamed() && variant.fields.fields.size() == 1;
}

// One key of a variant's `#[korvo(...)]`; an error returned ends the
// attribute.
Status read_key(const Ctxt& cx, const VariantSyntax& variant, VariantSlots& s,
                MetaItemCursor& meta) {
  // Keys that need no further parsing set a flag and fall through to the final return, while keys
  // with a value hand the cursor to a reader and pass its Status on.
  const PathSyntax& key = meta.path();

  if (RENAME.matches(key)) {
    return read_multiple_renames(cx, meta, s.ser_name, s.de_name, s.aliases);
  } else if (ALIAS.matches(key)) {
    return read_alias(cx, meta, s.aliases);
  } else if (RENAME_ALL.matches(key)) {
    return read_rename_rules(cx, RENAME_ALL, meta, s.rename_all_ser, s.rename_all_de);
  } else if (SKIP.matches(key)) {
    // `skip` has no slot of its own. It sets both one-sided flags, so later code has only those
    // two to test.
    s.skip_serializing.set_true(key);
    s.skip_deserializing.set_true(key);
  } else if (SKIP_DESERIALIZING.matches(key)) {
    s.skip_deserializing.set_true(key);
  } else if (SKIP_SERIALIZING.matches(key)) {
    s.skip_serializing.set_true(key);
  } else if (OTHER.matches(key)) {
    s.other.set_true(key);
  } else if (BOUND.matches(key)) {
    return read_bound(cx, meta, s.ser_bound, s.de_bound);
  } else if (WITH.matches(key)) {
    return read_with(cx, meta, s.serialize_with, s.deserialize_with);
  } else if (SERIALIZE_WITH.matches(key)) {
    return read_path_into(cx, SERIALIZE_WITH, meta, s.serialize_with);
  } else if (DESERIALIZE_WITH.matches(key)) {
    return read_path_into(cx, DESERIALIZE_WITH, meta, s.deserialize_with);
  } else if (BORROW.matches(key)) {
    // A bare `borrow` keeps `lifetimes` as nullopt, which stays distinct from a list given after
    // `=`.
    BorrowAttribute borrow{key, nullopt};
    if (meta.peek_token('=')) {
      auto lifetimes = parse_lit_into_lifetimes(cx, meta);
      if (!lifetimes) return std::move(lifetimes).error();
      borrow.lifetimes = std::move(*lifetimes);
    }
    // The value has been consumed by now, so a misplaced `borrow` is recorded in `cx` without
    // returning an error, and the keys after it are still read.
    if (is_newtype(variant))
      s.borrow.set(key, std::move(borrow));
    else
      cx.error_spanned_by(variant, "#[korvo(borrow)] may only be used on newtype variants");
  } else if (UNTAGGED.matches(key)) {
    s.untagged.set_true(key);
  } else {
    return meta.error_at_path("unknown korvo variant attribute `" + key_text(key) + "`");
  }
  return nullopt;
}

}  // namespace

Status read_multiple_renames(const Ctxt& cx, MetaItemCursor& meta, Attr<Name>& ser_name,
                             Attr<Name>& de_name, VecAttr<Name>& aliases) {
  // A parse failure returns before any slot is touched, so a bad `rename` leaves no partial
  // result.
  auto renames = get_multiple_renames(cx, meta);
  if (!renames) return std::move(renames).error();
  if (renames->first) ser_name.set(meta.path(), Name::from(*renames->first));
  for (const StringLiteralSyntax& lit : renames->second) {
    // With deserialize names "a" and then "b", the slot takes "a" and ignores "b", while the
    // aliases receive both.
    de_name.set_if_none(Name::from(lit));
    aliases.insert(meta.path(), Name::from(lit));
  }
  return nullopt;
}

Status read_alias(const Ctxt& cx, MetaItemCursor& meta, VecAttr<Name>& aliases) {
  auto lit = get_lit_str(cx, ALIAS, meta);
  if (!lit) return std::move(lit).error();
  // The outer result tells whether parsing failed and the inner one whether there is a string.
  // Without a string nothing is inserted and reading continues.
  if (*lit) aliases.insert(meta.path(), Name::from(**lit));
  return nullopt;
}

ExpressionPathSyntax with_segment(const ExpressionPathSyntax& path, const char* segment) {
  const Span span = tokens_of(path).first_span();
  // Works on a copy, because read_with extends the same path twice: `m::p` gives `m::p::serialize`
  // and then `m::p::deserialize`. Pushing onto the argument itself would chain the two segments.
  ExpressionPathSyntax out = path;
  out.path.segments.push(PathSegment{SyntaxToken::ident(segment, span), {}}, OpToken::make("::"));
  return out;
}

Variant Variant::from_ast(const Ctxt& cx, const VariantSyntax& variant) {
  // One set of slots serves all attributes of the variant, so keys spread over several
  // `#[korvo(...)]` end up in the same record.
  VariantSlots s(cx);

  for_each_korvo_key(cx, variant.attrs,
                     [&](MetaItemCursor& meta) { return read_key(cx, variant, s, meta); });

  // The unraw identifier is the starting name of both sides, and the rename slots are moved in to
  // override it. The slots are spent from here on.
  Variant v(MultiName::from_attrs(Name::from(unraw(variant.ident)), std::move(s.ser_name),
                                  std::move(s.de_name), std::move(s.aliases)));
  // A side without `rename_all` gets RenameRule::None, under which field names stay unchanged.
  v.rename_all_rules_ = {std::move(s.rename_all_ser).get().value_or(RenameRule::None),
                         std::move(s.rename_all_de).get().value_or(RenameRule::None)};
  // The bounds stay optional, so that a side that was not given differs from one given as empty.
  v.ser_bound_ = std::move(s.ser_bound).get();
  v.de_bound_ = std::move(s.de_bound).get();
  v.skip_deserializing_ = std::move(s.skip_deserializing).get();
  v.skip_serializing_ = std::move(s.skip_serializing).get();
  v.other_ = std::move(s.other).get();
  v.serialize_with_ = std::move(s.serialize_with).get();
  v.deserialize_with_ = std::move(s.deserialize_with).get();
  v.borrow_ = std::move(s.borrow).get();
  v.untagged_ = std::move(s.untagged).get();
  return v;
}

void Variant::rename_by_rules(RenameAllRules rules) {
  // Each side is tested on its own. With only the serialize name given as "x" and snake_case on
  // both sides, variant `FooBar` keeps "x" for serializing and becomes "foo_bar" for
  // deserializing.
  if (!name_.serialize_given())
    name_.set_serialize_value(rules.serialize.apply_to_variant(name_.serialize_name().value));
  if (!name_.deserialize_given())
    name_.set_deserialize_value(rules.deserialize.apply_to_variant(name_.deserialize_name().value));
  // Must follow the conversion above, or the unconverted name would be added instead of the final
  // one.
  name_.insert_alias(name_.deserialize_name());
}

Status read_with(const Ctxt& cx, MetaItemCursor& meta, Attr<ExpressionPathSyntax>& ser,
                 Attr<ExpressionPathSyntax>& de) {
  auto path = parse_lit_into_expr_path(cx, WITH, meta);
  if (!path) return std::move(path).error();
  // A successful result may still hold no path. Then neither slot is set, so the two functions are
  // given together or not at all.
  if (*path) {
    ser.set(meta.path(), with_segment(**path, "serialize"));
    de.set(meta.path(), with_segment(**path, "deserialize"));
  }
  return nullopt;
}

Variant::Variant(const Variant& o) = default;
Variant::Variant(Variant&& o) noexcept = default;
// Rebuilt, not assigned member by member: see rebuild_assign.
Variant& Variant::operator=(const Variant& o) {
  return rebuild_assign(*this, o);
}
Variant& Variant::operator=(Variant&& o) noexcept {
  return rebuild_assign(*this, std::move(o));
}
Variant::~Variant() = default;

}  // namespace korvo::internals::attr
