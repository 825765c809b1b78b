// The Deserialize expansion: from a parsed item to the
// `_korvo::Deserialize<'de>` impl (or, for a remote derive, the inherent
// `deserialize` function), and the names its body modules share.
//
// Only expand_derive_deserialize is called from outside. The body modules
// (src/de/*.h) work from one Parameters record and never call back into the
// driver. Generators return tokens and record nothing; states the front-end
// checks exclude throw InternalError.
//
// Definitions: de.cpp (driver, parameters, lifetimes, bounds), de_pieces.cpp
// (pieces shared by the body modules).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/generics.h"
#include "platform/one_of.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "src/field_i.h"
#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/internals/attr_field.h"
#include "src/internals/ctxt.h"

namespace korvo::de {

// ---------------------------------------------------------------------------
// Driver (de.cpp)

// The whole derive: rewrites `Self` in `input`, builds and checks the model
// and generates the wrapped impl, or gives every recorded problem as one
// error. Throws InternalError for a broken invariant (and for the const
// generics panic).
Result<TokenStream> expand_derive_deserialize(ItemSyntax& input);

// Runs both checks below; they only record.
void precondition(const internals::Ctxt& cx, const internals::Container& cont);
// A struct whose last field is a slice type.
void precondition_sized(const internals::Ctxt& cx, const internals::Container& cont);
// The first lifetime parameter named `'de`, unless a field borrows 'static.
void precondition_no_de_lifetime(const internals::Ctxt& cx, const internals::Container& cont);

// ---------------------------------------------------------------------------
// Lifetimes and parameters (de.cpp)

// The lifetimes that deserialized fields borrow from the input, or the fact
// that one of them is 'static (then everything is written for 'static and
// there is no `'de` parameter).
class BorrowedLifetimes {
 public:
  struct StaticBorrow {};
  using Set = internals::attr::Lifetimes;
  using Forms = OneOf<Set, StaticBorrow>;

  BorrowedLifetimes() = default;
  explicit BorrowedLifetimes(Set set) : value_(std::move(set)) {}
  explicit BorrowedLifetimes(StaticBorrow s) : value_(s) {}

  bool is_static_borrow() const { return holds_alternative<StaticBorrow>(value_); }
  // Null under StaticBorrow. Ordered by the lifetimes' text, each once.
  const Set* set() const { return get_if<Set>(&value_); }

  // `'de`, or `'static` under StaticBorrow; at the call site.
  LifetimeSyntax de_lifetime() const;
  // `'de: 'a + 'b` (bounded by the set, in order; plain `'de` for an empty
  // set), or nothing under StaticBorrow.
  Optional<ParamSyntax> de_lifetime_param() const;

 private:
  Forms value_;
};

struct Parameters;

// Prints the impl's generic parameters with `'de` (and its bounds) first.
struct DeImplGenerics {
  const Parameters* params = nullptr;
};
// Prints the arguments of a generated type with a bare `'de` first.
struct DeTypeGenerics {
  const Parameters* params = nullptr;
};

void emit_tokens(TokenStream& out, const DeImplGenerics& g);
void emit_tokens(TokenStream& out, const DeTypeGenerics& g);
// What DeTypeGenerics prints, from a copy of the generics.
void de_type_generics_to_tokens(GenericsSyntax generics, const BorrowedLifetimes& borrowed,
                                TokenStream& out);

// The four printers every generator that emits an impl or a helper type
// uses. All borrow the Parameters they came from.
struct DeGenerics {
  DeImplGenerics de_impl_generics;  // `#de_impl_generics`
  DeTypeGenerics de_ty_generics;    // `#de_ty_generics`
  TypeArgsView ty_generics;         // `#ty_generics`: the item's own, no `'de`
  WhereClauseView where_clause;     // `#where_clause`
};

// Built once per expansion after the checks passed; owns copies of
// everything, so it does not borrow the model.
struct Parameters {
  // The item's own name; results are built through it when has_getter.
  SyntaxToken local_ident;
  // The implemented type in type position (the remote path when given).
  PathSyntax this_type;
  // The same in expression and pattern position.
  PathSyntax this_value;
  // The container's generics with defaults removed and bounds added.
  GenericsSyntax bounded_generics;
  BorrowedLifetimes borrowed_lifetimes;
  bool has_getter = false;
  bool is_packed = false;

  explicit Parameters(const internals::Container& cont);

  // The last segment's identifier of this_type, as it prints (`r#` kept);
  // feeds the expectation texts.
  std::string type_name() const;
  // `'de` or `'static`.
  LifetimeSyntax de_lifetime() const { return borrowed_lifetimes.de_lifetime(); }
  // Borrows *this.
  DeGenerics generics_with_de_lifetime() const;
};

BorrowedLifetimes borrowed_lifetimes(const internals::Container& cont);

// Throws InternalError("Korvo does not support const generics yet") for an
// item with a const parameter and a bare container `default` (and no
// container `bound`).
GenericsSyntax build_generics(const internals::Container& cont, const BorrowedLifetimes& borrowed);

// The field filters of build_generics; `variant` is null for a struct's
// field.
bool needs_deserialize_bound(const internals::attr::Field& field,
                             const internals::attr::Variant* variant);
bool requires_default(const internals::attr::Field& field, const internals::attr::Variant* variant);

// ---------------------------------------------------------------------------
// Bodies chosen by the driver (de.cpp)

Fragment deserialize_body(const internals::Container& cont, const Parameters& params);
// Throws InternalError for an enum.
Fragment deserialize_transparent(const internals::Container& cont, const Parameters& params);
Fragment deserialize_from(const TypeSyntax& from);
Fragment deserialize_try_from(const TypeSyntax& try_from);

// ---------------------------------------------------------------------------
// Pieces shared by the body modules (de_pieces.cpp)

// The span per-field calls stand at: the first token of the field as
// written, its attributes included.
Span covering_span(const FieldSyntax& field);
// The span of a path's first token.
Span covering_span(const ExpressionPathSyntax& path);

// The container's `expecting` if given, else `default_text`.
std::string expecting_text(const internals::attr::Container& container_attrs,
                           std::string default_text);

// The body of `visit_seq`, always a block. `target_path` builds the result
// (`#target_path { member: var, ... }` with `is_struct`, else
// `#target_path(var, ...)`); `fields` are all fields of the struct or
// variant in declaration order; `expecting` is the body's text, already
// replaced by the container's `expecting` when given.
Fragment deserialize_seq(const TokenStream& target_path, const Parameters& params,
                         std::span<const internals::Field> fields, bool is_struct,
                         const internals::attr::Container& container_attrs,
                         std::string_view expecting);

// The value of a field the input (a map) lacks; always an expression. It may
// name `__A`, the visitor method's type parameter, and `__default`.
Fragment expr_is_missing(const internals::Field& field,
                         const internals::attr::Container& container_attrs);

// The `None` arm's value for the sequence element at `index` (counted among
// deserialized fields).
TokenStream expr_is_missing_seq(size_t index, const internals::Field& field,
                                const internals::attr::Container& container_attrs,
                                std::string_view expecting);

// `__DeserializeWith`: its declarations and its type (with `#de_ty_generics`).
struct DeserializeWithWrapper {
  TokenStream wrapper;       // `#wrapper`: the struct and its Deserialize impl
  TokenStream wrapper_type;  // `#wrapper_type`
};

// `value_ty` is the type of the wrapped value; `deserialize_with` is called
// with the deserializer, at the span of the path.
DeserializeWithWrapper wrap_deserialize_with(const Parameters& params, const TokenStream& value_ty,
                                             const ExpressionPathSyntax& deserialize_with);
DeserializeWithWrapper wrap_deserialize_field_with(const Parameters& params,
                                                   const TypeSyntax& field_ty,
                                                   const ExpressionPathSyntax& deserialize_with);

// `|__wrap| #this_value::Variant ...`: builds the variant from `__wrap.value`
// (`with_wrapper`) or from a tuple `__wrap` of the field types.
TokenStream unwrap_to_variant_closure(const Parameters& params, const internals::Variant& variant,
                                      bool with_wrapper);

// A newtype variant whose field is skip_deserializing is read as a unit
// variant; every other variant keeps its style.
internals::Style effective_style(const internals::Variant& variant);

// Some field is flattened and not skip_deserializing.
bool has_flatten(std::span<const internals::Field> fields);

}  // namespace korvo::de

namespace korvo {
// Compiled in de.cpp.
KORVO_ONE_OF_EXTERN(de::BorrowedLifetimes::Forms)
}  // namespace korvo
