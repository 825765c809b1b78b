// Attribute records of the container, its variants and fields, the slots they
// are collected in, and the readers of attribute values.
//
// Value readers tell two kinds of problem apart. A problem of the value (not a
// string, text that does not parse, a duplicate) is recorded in the Ctxt and
// the reader gives its fallback. A syntax error of the attribute itself is
// returned; the caller passes it on, which ends the walk over that attribute.
//
// Nothing here throws except the InternalError of recording into a Ctxt that
// was already checked.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/function_ref.h"
#include "platform/meta.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "platform/vec.h"
#include "src/internals/case.h"
#include "src/internals/ctxt.h"
#include "src/internals/name.h"
#include "src/internals/symbol.h"

namespace korvo::internals::attr {

using internals::unraw;

// Nothing, or the error that ends the walk over one attribute.
using Status = Optional<SpannedError>;

std::string duplicate_message(Symbol name);

// ---------------------------------------------------------------------------
// Slots: one per keyword and side while one record is read. A key given twice
// records "duplicate korvo attribute `{}`" at the later key; the first value
// stands.

template <class T>
class Attr {
 public:
  static Attr none(const Ctxt& cx, Symbol name) { return Attr(cx, name); }

  // `key` is anything with an `emit_tokens` overload; readers pass the key's
  // path, so a duplicate points at the key as written.
  template <class K>
  void set(const K& key, T value) {
    TokenStream tokens = tokens_of(key);
    if (value_) {
      cx_->error_spanned_by(tokens, duplicate_message(name_));
      return;
    }
    tokens_ = std::move(tokens);
    value_ = std::move(value);
  }
  template <class K>
  void set_opt(const K& key, Optional<T> value) {
    if (value) set(key, std::move(*value));
  }
  // Fills an empty slot silently, leaving its tokens empty.
  void set_if_none(T value) {
    if (!value_) value_ = std::move(value);
  }

  bool has_value() const { return value_.has_value(); }
  Optional<T> get() && { return std::move(value_); }
  // The key that set the value (empty after set_if_none) and the value.
  Optional<std::pair<TokenStream, T>> get_with_tokens() && {
    if (!value_) return nullopt;
    return std::pair<TokenStream, T>(std::move(tokens_), std::move(*value_));
  }

 private:
  Attr(const Ctxt& cx, Symbol name) : cx_(&cx), name_(name) {}

  const Ctxt* cx_;
  Symbol name_;
  TokenStream tokens_;
  Optional<T> value_;
};

struct Unit {};

class BoolAttr {
 public:
  static BoolAttr none(const Ctxt& cx, Symbol name) { return BoolAttr(Attr<Unit>::none(cx, name)); }

  template <class K>
  void set_true(const K& key) {
    attr_.set(key, Unit{});
  }
  bool get() && { return std::move(attr_).get().has_value(); }
  // The wrapped slot, for decisions that place messages at the key.
  Attr<Unit> into_attr() && { return std::move(attr_); }

 private:
  explicit BoolAttr(Attr<Unit> attr) : attr_(std::move(attr)) {}

  Attr<Unit> attr_;
};

template <class T>
class VecAttr {
 public:
  static VecAttr none(const Ctxt& cx, Symbol name) { return VecAttr(cx, name); }

  template <class K>
  void insert(const K& key, T value) {
    if (values_.size() == 1) duplicate_tokens_ = tokens_of(key);
    values_.push_back(std::move(value));
  }
  // The one value; with two or more, one duplicate message at the key of the
  // second and nothing.
  Optional<T> at_most_one() && {
    if (values_.size() > 1) {
      cx_->error_spanned_by(duplicate_tokens_, duplicate_message(name_));
      return nullopt;
    }
    if (values_.empty()) return nullopt;
    return std::move(values_.front());
  }
  // Every value in order, no message.
  Vec<T> get() && { return std::move(values_); }

  size_t size() const { return values_.size(); }

 private:
  VecAttr(const Ctxt& cx, Symbol name) : cx_(&cx), name_(name) {}

  const Ctxt* cx_;
  Symbol name_;
  TokenStream duplicate_tokens_;
  Vec<T> values_;
};

// ---------------------------------------------------------------------------
// Value types shared by the records

// `default`: none, the type's standard default, or a function by path.
class Default {
 public:
  enum class Kind : uint8_t { None, Default, Path };

  Default() = default;  // None
  static Default standard() { return Default(Kind::Default, nullopt); }
  static Default from_path(ExpressionPathSyntax path) {
    return Default(Kind::Path, std::move(path));
  }

  Kind kind() const { return kind_; }
  bool is_none() const { return kind_ == Kind::None; }
  bool is_default() const { return kind_ == Kind::Default; }
  bool is_path() const { return kind_ == Kind::Path; }
  // The function of `default = "..."`; null unless is_path().
  const ExpressionPathSyntax* path() const { return path_ ? &*path_ : nullptr; }

 private:
  Default(Kind kind, Optional<ExpressionPathSyntax> path) : kind_(kind), path_(std::move(path)) {}

  Kind kind_ = Kind::None;
  Optional<ExpressionPathSyntax> path_;
};

// The tagging style of an enum (a braced struct may be internally tagged).
class TagType {
 public:
  enum class Kind : uint8_t { External, Internal, Adjacent, Untagged };

  TagType() = default;  // External
  static TagType external() { return TagType(); }
  static TagType internal(std::string tag) { return TagType(Kind::Internal, std::move(tag), {}); }
  static TagType adjacent(std::string tag, std::string content) {
    return TagType(Kind::Adjacent, std::move(tag), std::move(content));
  }
  static TagType untagged() { return TagType(Kind::Untagged, {}, {}); }

  Kind kind() const { return kind_; }
  // Internal and Adjacent: the tag text. Empty otherwise.
  const std::string& tag() const { return tag_; }
  // Adjacent: the content text. Empty otherwise.
  const std::string& content() const { return content_; }

  friend bool operator==(const TagType&, const TagType&) = default;

 private:
  TagType(Kind kind, std::string tag, std::string content)
      : kind_(kind), tag_(std::move(tag)), content_(std::move(content)) {}

  Kind kind_ = Kind::External;
  std::string tag_;
  std::string content_;
};

// Whether the container is a field or variant identifier enum.
enum class Identifier : uint8_t { None, Field, Variant };

inline bool is_some(Identifier id) {
  return id != Identifier::None;
}

// The rename rules of both sides.
struct RenameAllRules {
  RenameRule serialize;
  RenameRule deserialize;

  // Side by side: this pair's rule unless it is None, else the other's.
  RenameAllRules or_(RenameAllRules other) const {
    return {serialize.or_(other.serialize), deserialize.or_(other.deserialize)};
  }
  friend bool operator==(const RenameAllRules&, const RenameAllRules&) = default;
};

// `borrow` on a newtype variant, handed to the reader of its field.
struct BorrowAttribute {
  // The key that set it; the field's own `borrow` slot is set with it.
  PathSyntax path;
  // Absent for a bare `borrow`.
  Optional<std::set<LifetimeSyntax>> lifetimes;
};

// ---------------------------------------------------------------------------
// Value readers. `meta` is the key under the cursor, its input right after
// the key's path. `keyword` names the key in messages; `item_keyword` is what
// was written (the key itself, or `serialize`/`deserialize` inside a pair).

// `key = "..."`: the string literal (also with a suffix, which is recorded),
// or nothing when the value is no string (recorded).
Result<Optional<StringLiteralSyntax>> get_lit_str(const Ctxt& cx, Symbol keyword,
                                                  MetaItemCursor& meta);
Result<Optional<StringLiteralSyntax>> get_lit_str2(const Ctxt& cx, Symbol keyword,
                                                   Symbol item_keyword, MetaItemCursor& meta);

// Reads one side's value: (cx, keyword, item_keyword, meta).
template <class T>
using SideReader = Result<Optional<T>> (*)(const Ctxt&, Symbol, Symbol, MetaItemCursor&);

// `key = v` for both sides, or `key(serialize = v, deserialize = v)`; the
// serialize side first. Instantiated for StringLiteralSyntax and
// Vec<PredicateSyntax>.
template <class T>
Result<std::pair<VecAttr<T>, VecAttr<T>>> get_ser_and_de(const Ctxt& cx, Symbol keyword,
                                                         MetaItemCursor& meta,
                                                         SideReader<T> reader);

using StringPair = std::pair<Optional<StringLiteralSyntax>, Optional<StringLiteralSyntax>>;
// At most one string per side.
Result<StringPair> get_renames(const Ctxt& cx, Symbol keyword, MetaItemCursor& meta);
// At most one serialize string; every deserialize string in order.
Result<std::pair<Optional<StringLiteralSyntax>, Vec<StringLiteralSyntax>>> get_multiple_renames(
    const Ctxt& cx, MetaItemCursor& meta);

using Predicates = Vec<PredicateSyntax>;
// `bound`: a given side holds a list, possibly empty (a failing value too).
Result<std::pair<Optional<Predicates>, Optional<Predicates>>> get_where_predicates(
    const Ctxt& cx, MetaItemCursor& meta);
// `bound`, each side into its slot.
Status read_bound(const Ctxt& cx, MetaItemCursor& meta, Attr<Predicates>& ser,
                  Attr<Predicates>& de);
Result<Predicates> parse_lit_into_where(const Ctxt& cx, Symbol keyword, Symbol item_keyword,
                                        MetaItemCursor& meta);

Result<Optional<TypeSyntax>> parse_lit_into_ty(const Ctxt& cx, Symbol keyword,
                                               MetaItemCursor& meta);
Result<Optional<PathSyntax>> parse_lit_into_path(const Ctxt& cx, Symbol keyword,
                                                 MetaItemCursor& meta);
Result<Optional<ExpressionPathSyntax>> parse_lit_into_expr_path(const Ctxt& cx, Symbol keyword,
                                                                MetaItemCursor& meta);
// A path-valued key such as `serialize_with = "f"` into its slot.
Status read_path_into(const Ctxt& cx, Symbol keyword, MetaItemCursor& meta,
                      Attr<ExpressionPathSyntax>& slot);
// `borrow = "'a + 'b"`.
Result<std::set<LifetimeSyntax>> parse_lit_into_lifetimes(const Ctxt& cx, MetaItemCursor& meta);

// `rename_all = "..."` or its pair form, into the two rule slots: an unknown
// word is recorded at its literal, once in the `=` form.
Status read_rename_rules(const Ctxt& cx, Symbol keyword, MetaItemCursor& meta,
                         Attr<RenameRule>& ser, Attr<RenameRule>& de);

// Walks the keys of every `#[korvo(...)]` in `attrs`, in order; other
// attributes and `#[korvo()]` are passed over. An error from `handler` or from
// the walk ends that one attribute and is recorded with Ctxt::parse_error.
void for_each_korvo_key(const Ctxt& cx, const Vec<AttributeSyntax>& attrs,
                        FunctionRef<Status(MetaItemCursor&)> handler);

// The text of an unknown key for its message: the tokens with every blank
// removed (`crate::x`).
std::string key_text(const PathSyntax& path);

// ---------------------------------------------------------------------------
// The container record

class Container {
 public:
  // Out of line: the record is copied and dropped in many files.
  Container(const Container& o);
  Container(Container&& o) noexcept;
  Container& operator=(const Container& o);
  Container& operator=(Container&& o) noexcept;
  ~Container();

  // Never fails; every problem is recorded in `cx`.
  static Container from_ast(const Ctxt& cx, const ItemSyntax& item);

  const MultiName& name() const { return name_; }
  RenameAllRules rename_all_rules() const { return rename_all_rules_; }
  RenameAllRules rename_all_fields_rules() const { return rename_all_fields_rules_; }
  bool transparent() const { return transparent_; }
  bool deny_unknown_fields() const { return deny_unknown_fields_; }
  const Default& default_() const { return default_value_; }
  // Null when `bound` gave that side nothing; a given side may be empty.
  const Predicates* ser_bound() const { return ser_bound_ ? &*ser_bound_ : nullptr; }
  const Predicates* de_bound() const { return de_bound_ ? &*de_bound_ : nullptr; }
  const TagType& tag() const { return tag_; }
  const TypeSyntax* type_from() const { return type_from_ ? &*type_from_ : nullptr; }
  const TypeSyntax* type_try_from() const { return type_try_from_ ? &*type_try_from_ : nullptr; }
  const TypeSyntax* type_into() const { return type_into_ ? &*type_into_ : nullptr; }
  const PathSyntax* remote() const { return remote_ ? &*remote_ : nullptr; }
  Identifier identifier() const { return identifier_; }
  // `crate = "..."`.
  const PathSyntax* custom_korvo_path() const {
    return custom_korvo_path_ ? &*custom_korvo_path_ : nullptr;
  }
  bool is_packed() const { return is_packed_; }
  const std::string* expecting() const { return expecting_ ? &*expecting_ : nullptr; }
  bool non_exhaustive() const { return non_exhaustive_; }

 private:
  explicit Container(MultiName name) : name_(std::move(name)) {}

  MultiName name_;
  bool transparent_ = false;
  bool deny_unknown_fields_ = false;
  Default default_value_;
  RenameAllRules rename_all_rules_;
  RenameAllRules rename_all_fields_rules_;
  Optional<Predicates> ser_bound_;
  Optional<Predicates> de_bound_;
  TagType tag_;
  Optional<TypeSyntax> type_from_;
  Optional<TypeSyntax> type_try_from_;
  Optional<TypeSyntax> type_into_;
  Optional<PathSyntax> remote_;
  Identifier identifier_ = Identifier::None;
  Optional<PathSyntax> custom_korvo_path_;
  bool is_packed_ = false;
  Optional<std::string> expecting_;
  bool non_exhaustive_ = false;
};

// The tagging style from the three keys, with messages at the keys for
// combinations that do not go together.
TagType decide_tag(const Ctxt& cx, const ItemSyntax& item, BoolAttr untagged, Attr<std::string> tag,
                   Attr<std::string> content);
Identifier decide_identifier(const Ctxt& cx, const ItemSyntax& item, BoolAttr field_identifier,
                             BoolAttr variant_identifier);

}  // namespace korvo::internals::attr
