// The input model: the one view of the derived item that both expansions
// generate from. It borrows the parsed item, which must outlive it and stay
// unchanged while it lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "platform/one_of.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "platform/vec.h"
#include "src/internals/attr.h"
#include "src/internals/attr_field.h"
#include "src/internals/attr_variant.h"
#include "src/internals/ctxt.h"

namespace korvo::internals {

// The shape of a field list.
enum class Style : uint8_t {
  Struct,   // braced named fields, possibly none
  Tuple,    // parenthesized fields, any number but one
  Newtype,  // exactly one parenthesized field
  Unit,     // no field list at all
};

// Which trait is derived; only the transparent check tells them apart.
enum class Derive : uint8_t { Serialize, Deserialize };

struct Field {
  // The identifier as written (`r#` kept), or the position among all fields
  // of the list, skipped ones included, at the call site.
  MemberSyntax member;
  attr::Field attrs;
  const TypeSyntax& ty;
  const FieldSyntax& syntax;
};

struct Variant {
  SyntaxToken ident;
  attr::Variant attrs;
  Style style;
  Vec<Field> fields;  // empty for Style::Unit
  const VariantSyntax& syntax;
};

// Every field of an item: a struct's, or each variant's in turn.
class AllFields {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Field;
    using difference_type = std::ptrdiff_t;
    using pointer = const Field*;
    using reference = const Field&;

    iterator() = default;
    reference operator*() const { return (*fields_)[index_]; }
    pointer operator->() const { return &(*fields_)[index_]; }
    iterator& operator++() {
      ++index_;
      settle();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) {
      return a.variant_ == b.variant_ && a.fields_ == b.fields_ && a.index_ == b.index_;
    }

   private:
    friend class AllFields;
    // A struct's fields: `variant_ == variant_end_`, `fields_` set.
    // An enum's: `fields_` points into `*variant_` until the variants end.
    iterator(const Variant* variant, const Variant* variant_end, const Vec<Field>* fields)
        : variant_(variant), variant_end_(variant_end), fields_(fields) {
      settle();
    }
    // Moves past exhausted field lists; the end has `fields_` null.
    void settle();

    const Variant* variant_ = nullptr;
    const Variant* variant_end_ = nullptr;
    const Vec<Field>* fields_ = nullptr;
    size_t index_ = 0;
  };

  iterator begin() const { return begin_; }
  iterator end() const { return iterator(); }

 private:
  friend class Data;
  explicit AllFields(const Vec<Field>& fields) : begin_(nullptr, nullptr, &fields) {}
  explicit AllFields(const Vec<Variant>& variants)
      : begin_(variants.data(), variants.data() + variants.size(),
               variants.empty() ? nullptr : &variants.front().fields) {}

  iterator begin_;
};

class Data {
 public:
  // Out of line: the record is copied and dropped in many files.
  Data(const Data& o);
  Data(Data&& o) noexcept;
  ~Data();

  struct Enum {
    Vec<Variant> variants;  // declaration order
  };
  struct Struct {
    Style style;
    Vec<Field> fields;  // declaration order
  };

  using Forms = OneOf<Enum, Struct>;

  explicit Data(Enum e) : value_(std::move(e)) {}
  explicit Data(Struct s) : value_(std::move(s)) {}

  bool is_enum() const { return holds_alternative<Enum>(value_); }
  bool is_struct() const { return holds_alternative<Struct>(value_); }
  // Null when the item is the other kind.
  const Enum* as_enum() const { return get_if<Enum>(&value_); }
  Enum* as_enum() { return get_if<Enum>(&value_); }
  const Struct* as_struct() const { return get_if<Struct>(&value_); }
  Struct* as_struct() { return get_if<Struct>(&value_); }

  // Variants in declaration order, each variant's fields in order.
  AllFields all_fields() const;
  // Whether any field has `getter`.
  bool has_getter() const;

 private:
  Forms value_;
};

struct Container {
  SyntaxToken ident;
  attr::Container attrs;
  Data data;
  const GenericsSyntax& generics;
  // Errors about the item as a whole are spanned by it.
  const ItemSyntax& syntax;

  // Reads the container attributes, then the variants or fields with theirs,
  // applies the rename rules and runs the checks; every problem is recorded
  // in `cx` and the model is returned anyway. Absent only for a union, after
  // its container attributes were read and the union message recorded.
  // `private_ident` is the identifier of private_::ident(). Throws
  // InternalError for a field position past u32::MAX.
  static Optional<Container> from_ast(const Ctxt& cx, const ItemSyntax& item, Derive derive,
                                      const TokenTree& private_ident);
};

namespace ast {

// A position as the model and generated code hold it. Throws InternalError
// past u32::MAX rather than wrap.
uint32_t index_u32(size_t index);

Vec<Variant> enum_from_ast(const Ctxt& cx, const SeparatedList<VariantSyntax>& variants,
                           const attr::Default& container_default, const TokenTree& private_ident);

// `variant_attrs` is the record of the variant owning the fields; null for a
// struct.
std::pair<Style, Vec<Field>> struct_from_ast(const Ctxt& cx, const FieldListSyntax& fields,
                                             const attr::Variant* variant_attrs,
                                             const attr::Default& container_default,
                                             const TokenTree& private_ident);

Vec<Field> fields_from_ast(const Ctxt& cx, const SeparatedList<FieldSyntax>& fields,
                           const attr::Variant* variant_attrs,
                           const attr::Default& container_default, const TokenTree& private_ident);

}  // namespace ast

}  // namespace korvo::internals

namespace korvo {
// Compiled in ast.cpp.
KORVO_ONE_OF_EXTERN(internals::Data::Forms)
}  // namespace korvo
