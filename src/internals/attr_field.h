// The attribute record of one field, and what it decides from the field's
// type: the lifetimes it borrows from the input, and the deserializer of a
// borrowed `Cow`.
#pragma once

#include <cstddef>
#include <set>
#include <string_view>
#include <utility>

#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "src/internals/attr.h"
#include "src/internals/attr_variant.h"
#include "src/internals/ctxt.h"
#include "src/internals/name.h"

namespace korvo::internals::attr {

using Lifetimes = std::set<LifetimeSyntax>;

class Field {
 public:
  // Out of line: the record is copied and dropped in many files.
  Field(const Field& o);
  Field(Field&& o) noexcept;
  Field& operator=(const Field& o);
  Field& operator=(Field&& o) noexcept;
  ~Field();

  // `index` is the field's position in its list; `variant` the record of the
  // enum variant that owns the field (null for a struct's field);
  // `private_ident` the identifier of private_::ident(). Problems are
  // recorded in `cx`. Throws InternalError only for a type nested past the
  // depth limit, which the parser never produces.
  static Field from_ast(const Ctxt& cx, size_t index, const FieldSyntax& field,
                        const Variant* variant, const Default& container_default,
                        const TokenTree& private_ident);

  // As Variant::rename_by_rules, with the field conversion.
  void rename_by_rules(RenameAllRules rules);
  void mark_transparent() { transparent_ = true; }

  const MultiName& name() const { return name_; }
  const std::set<Name>& aliases() const { return name_.deserialize_aliases(); }
  bool skip_serializing() const { return skip_serializing_; }
  bool skip_deserializing() const { return skip_deserializing_; }
  const ExpressionPathSyntax* skip_serializing_if() const {
    return skip_serializing_if_ ? &*skip_serializing_if_ : nullptr;
  }
  const Default& default_() const { return default_value_; }
  const ExpressionPathSyntax* serialize_with() const {
    return serialize_with_ ? &*serialize_with_ : nullptr;
  }
  const ExpressionPathSyntax* deserialize_with() const {
    return deserialize_with_ ? &*deserialize_with_ : nullptr;
  }
  // Null when `bound` gave that side nothing; a given side may be empty.
  const Predicates* ser_bound() const { return ser_bound_ ? &*ser_bound_ : nullptr; }
  const Predicates* de_bound() const { return de_bound_ ? &*de_bound_ : nullptr; }
  const Lifetimes& borrowed_lifetimes() const { return borrowed_lifetimes_; }
  const ExpressionPathSyntax* getter() const { return getter_ ? &*getter_ : nullptr; }
  bool flatten() const { return flatten_; }
  bool transparent() const { return transparent_; }

 private:
  explicit Field(MultiName name) : name_(std::move(name)) {}

  MultiName name_;
  bool skip_serializing_ = false;
  bool skip_deserializing_ = false;
  Optional<ExpressionPathSyntax> skip_serializing_if_;
  Default default_value_;
  Optional<ExpressionPathSyntax> serialize_with_;
  Optional<ExpressionPathSyntax> deserialize_with_;
  Optional<Predicates> ser_bound_;
  Optional<Predicates> de_bound_;
  Lifetimes borrowed_lifetimes_;
  Optional<ExpressionPathSyntax> getter_;
  bool flatten_ = false;
  bool transparent_ = false;
};

// ---------------------------------------------------------------------------
// Type tests. Each looks through invisible groups first; only the last
// segment's identifier is compared for `Option` and `Cow`.

using TypeTest = bool (*)(const TypeSyntax&);

// No leading `::`, one segment without arguments, that (non-raw) identifier.
bool is_primitive_path(const PathSyntax& path, std::string_view text);
// A path type without qualified self whose path is `text`.
bool is_primitive_type(const TypeSyntax& ty, std::string_view text);
bool is_str(const TypeSyntax& ty);
// `[u8]`.
bool is_slice_u8(const TypeSyntax& ty);
// `&T` (not `&mut T`) whose element passes `elem`.
bool is_reference(const TypeSyntax& ty, TypeTest elem);
// `&str` or `&[u8]`.
bool is_implicitly_borrowed_reference(const TypeSyntax& ty);
// `...::Option<T>`, T passing `elem`.
bool is_option(const TypeSyntax& ty, TypeTest elem);
// `&str`, `&[u8]`, or `Option` of one of them (one level only).
bool is_implicitly_borrowed(const TypeSyntax& ty);
// `...::Cow<'a, T>`, T passing `elem`.
bool is_cow(const TypeSyntax& ty, TypeTest elem);

// ---------------------------------------------------------------------------
// Lifetimes. A lifetime already in the set stays as it is. Both collectors
// throw InternalError for input nested past the depth limit.

// Every lifetime the type names, `'static` included, in the order written.
void collect_lifetimes(const TypeSyntax& ty, Lifetimes& out);
// Every `'` (joint) followed by an identifier, at any group depth.
void collect_lifetimes_from_tokens(const TokenStream& tokens, Lifetimes& out);

// The lifetimes of the field's type; none records "field `{}` has no
// lifetimes to borrow" over the whole field and gives nothing.
Optional<Lifetimes> borrowable_lifetimes(const Ctxt& cx, const Name& name,
                                         const FieldSyntax& field);

}  // namespace korvo::internals::attr
