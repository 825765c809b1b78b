// The attribute record of one enum variant.
#pragma once

#include <set>
#include <utility>

#include "platform/optional.h"
#include "platform/syntax.h"
#include "src/internals/attr.h"
#include "src/internals/case.h"
#include "src/internals/ctxt.h"
#include "src/internals/name.h"

namespace korvo::internals::attr {

class Field;

class Variant {
 public:
  // Out of line: the record is copied and dropped in many files.
  Variant(const Variant& o);
  Variant(Variant&& o) noexcept;
  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept;
  ~Variant();

  // Never fails; every problem is recorded in `cx`.
  static Variant from_ast(const Ctxt& cx, const VariantSyntax& variant);

  // Converts each side whose name `rename` did not give, then adds the
  // deserialize name to the aliases.
  void rename_by_rules(RenameAllRules rules);

  const MultiName& name() const { return name_; }
  const std::set<Name>& aliases() const { return name_.deserialize_aliases(); }
  // The variant's own `rename_all`, for its fields (not for its own name).
  RenameAllRules rename_all_rules() const { return rename_all_rules_; }
  // Null when `bound` gave that side nothing; a given side may be empty.
  const Predicates* ser_bound() const { return ser_bound_ ? &*ser_bound_ : nullptr; }
  const Predicates* de_bound() const { return de_bound_ ? &*de_bound_ : nullptr; }
  bool skip_deserializing() const { return skip_deserializing_; }
  bool skip_serializing() const { return skip_serializing_; }
  bool other() const { return other_; }
  const ExpressionPathSyntax* serialize_with() const {
    return serialize_with_ ? &*serialize_with_ : nullptr;
  }
  const ExpressionPathSyntax* deserialize_with() const {
    return deserialize_with_ ? &*deserialize_with_ : nullptr;
  }
  bool untagged() const { return untagged_; }

 private:
  // `borrow` is read only by the reader of the variant's one field.
  friend class Field;

  explicit Variant(MultiName name) : name_(std::move(name)) {}

  MultiName name_;
  RenameAllRules rename_all_rules_;
  Optional<Predicates> ser_bound_;
  Optional<Predicates> de_bound_;
  bool skip_deserializing_ = false;
  bool skip_serializing_ = false;
  bool other_ = false;
  Optional<ExpressionPathSyntax> serialize_with_;
  Optional<ExpressionPathSyntax> deserialize_with_;
  Optional<BorrowAttribute> borrow_;
  bool untagged_ = false;
};

// `rename` of a variant or field: at most one serialize name; every
// deserialize name goes to the aliases, and the first also to the
// deserialize-name slot while that is empty.
Status read_multiple_renames(const Ctxt& cx, MetaItemCursor& meta, Attr<Name>& ser_name,
                             Attr<Name>& de_name, VecAttr<Name>& aliases);

// `alias = "n"` of a variant or field.
Status read_alias(const Ctxt& cx, MetaItemCursor& meta, VecAttr<Name>& aliases);

// `P::serialize` and `P::deserialize` for `with = "P"`: the new segment at
// the span of P's first token (every token of a path read from a string is at
// the literal).
ExpressionPathSyntax with_segment(const ExpressionPathSyntax& path, const char* segment);

// `with = "P"` of a variant or field: both sides' functions under P.
Status read_with(const Ctxt& cx, MetaItemCursor& meta, Attr<ExpressionPathSyntax>& ser,
                 Attr<ExpressionPathSyntax>& de);

}  // namespace korvo::internals::attr
