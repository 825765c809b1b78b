// Where-predicates and parameters of generated impls: the bounds inferred
// from the field types that are (de)serialized, the bounds the user wrote,
// and the extra lifetime of generated wrapper types. Every operation leaves
// its arguments alone and returns a new GenericsSyntax.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "platform/function_ref.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/vec.h"

namespace korvo::internals {
struct Container;
namespace attr {
class Field;
class Variant;
}  // namespace attr
}  // namespace korvo::internals

namespace korvo::bound {

using Predicates = Vec<PredicateSyntax>;
// Whether a field's type counts for inferred bounds; the variant is null for
// the fields of a struct.
using FieldFilter =
    FunctionRef<bool(const internals::attr::Field&, const internals::attr::Variant*)>;
// The predicates a field or variant asks for, or null; the getters
// `&attr::Field::ser_bound` and the like serve as they are.
using FieldPredicates = FunctionRef<const Predicates*(const internals::attr::Field&)>;
using VariantPredicates = FunctionRef<const Predicates*(const internals::attr::Variant&)>;

// Type parameters lose their `= default`; const defaults stay.
GenericsSyntax without_defaults(const GenericsSyntax& generics);

GenericsSyntax with_where_predicates(const GenericsSyntax& generics, const Predicates& predicates);

// The predicates of every field, in the order of Data::all_fields.
GenericsSyntax with_where_predicates_from_fields(const internals::Container& container,
                                                 const GenericsSyntax& generics,
                                                 const FieldPredicates& from_field);

// The predicates of every variant of an enum; for a struct an unchanged copy.
GenericsSyntax with_where_predicates_from_variants(const internals::Container& container,
                                                   const GenericsSyntax& generics,
                                                   const VariantPredicates& from_variant);

// `T: BOUND` for every type parameter of `generics` that a selected field's
// type uses, in parameter order, then `T::Assoc: BOUND` for every field whose
// whole type is such a path, in field order. Throws InternalError for syntax
// nested past the depth limit (never for parsed input).
GenericsSyntax with_bound(const internals::Container& container, const GenericsSyntax& generics,
                          const FieldFilter& filter, const PathSyntax& bound);
// The same for the types of the selected fields, in field order.
GenericsSyntax with_bound_on_types(const GenericsSyntax& generics,
                                   const Vec<const TypeSyntax*>& field_types,
                                   const PathSyntax& bound);

// `S<'a, T>: BOUND`. Throws InternalError, as type_of_item.
GenericsSyntax with_self_bound(const internals::Container& container,
                               const GenericsSyntax& generics, const PathSyntax& bound);

// The item's type with all its parameters: `S<'a, T>`, or `S<>`. Throws
// InternalError("Korvo does not support const generics yet") for an item
// with a const parameter.
TypeSyntax type_of_item(const internals::Container& container);
TypeSyntax type_of_item(const SyntaxToken& ident, const GenericsSyntax& generics);

// A new first lifetime parameter, e.g. `'__a`, that every other lifetime and
// type parameter outlives. `lifetime` is written with its apostrophe; throws
// InternalError when it is no lifetime.
GenericsSyntax with_lifetime_bound(const GenericsSyntax& generics, std::string_view lifetime);

// Adds an empty where clause, which prints nothing, when there is none.
void ensure_where(GenericsSyntax& generics);

// `#bounded: #bound`, the colon at the call site.
PredicateSyntax make_where_bounded_type(TypeSyntax bounded, const PathSyntax& bound);

// Finds which type parameters field types use. The sets are only tested for
// membership, so their order never reaches the output.
class FindTyParams {
 public:
  // Declares the type parameters of `generics`.
  explicit FindTyParams(const GenericsSyntax& generics);

  void visit_field(const TypeSyntax& ty);
  void visit_path(const PathSyntax& path);
  void visit_type(const TypeSyntax& ty);
  void visit_path_segment(const PathSegment& segment);
  void visit_path_arguments(const PathArguments& arguments);
  void visit_return_type(const Optional<ReturnType>& output);
  void visit_type_param_bound(const TypeParamBound& bound);
  // A parameter named only inside a macro invocation does not count.
  void visit_macro(const TypeMacro& mac);

  bool is_declared(const SyntaxToken& ident) const;
  bool is_used(const SyntaxToken& ident) const;
  // `T::Item` field types in the order found, duplicates kept; they borrow
  // from the visited types.
  const Vec<const PathTypeSyntax*>& associated_uses() const { return associated_uses_; }

 private:
  std::set<std::string> declared_params_;
  std::set<std::string> used_params_;
  Vec<const PathTypeSyntax*> associated_uses_;
  size_t depth_ = 0;
};

}  // namespace korvo::bound
