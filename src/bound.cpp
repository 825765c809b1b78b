/*
 * Builds the generics of generated impls by copying an item's generics and then adding predicates,
 * bounds or a parameter to the copy. New predicates go through append_predicate, so they land
 * behind those already there, in the order of the calls. with_bound picks field types with a
 * filter and passes them to with_bound_on_types, which walks them with a FindTyParams and then
 * asks it which parameters were met. That order matters: the constructor declares the parameters,
 * the visits fill the results, and the queries read them. The visitor stores pointers into the
 * field types, so these must outlive it.
 */
#include "src/bound.h"

#include <utility>

#include "platform/internal_error.h"
#include "platform/visit_depth.h"
#include "src/internals/ast.h"
#include "src/internals/ungroup.h"

namespace korvo::bound {
namespace {

// Joins several lambdas into one callable, so overload resolution picks the handler by the type of
// the syntax node.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// C++17 does not deduce the arguments of an aggregate by itself, so this guide lets
// `Overloaded{...}` take its lambda types from the braces.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Identifiers compare by their printed text, so `r#T` is not `T`.
std::string ident_key(const SyntaxToken& ident) {
  return ident.tree.to_string();
}

TypeSyntax path_type_of(const SyntaxToken& ident) {
  PathTypeSyntax ty;
  PathSegment segment;
  segment.ident = ident;
  ty.path.segments.elements.push_back(std::move(segment));
  return TypeSyntax{std::move(ty)};
}

// The where clause must exist before it is dereferenced, so callers may pass generics without one.
void append_predicate(GenericsSyntax& generics, PredicateSyntax predicate) {
  ensure_where(generics);
  generics.where_clause->predicates.push(std::move(predicate), SyntaxToken::punct(','));
}

}  // namespace

void ensure_where(GenericsSyntax& generics) {
  if (!generics.where_clause) generics.where_clause.emplace();
}

PredicateSyntax make_where_bounded_type(TypeSyntax bounded, const PathSyntax& bound) {
  TypePredicate predicate;
  predicate.bounded_ty = std::move(bounded);
  TraitBound trait;
  trait.path = bound;
  predicate.bounds.elements.push_back(TypeParamBound{std::move(trait)});
  return PredicateSyntax{std::move(predicate)};
}

// Rust rejects defaults in the parameter list of an impl, so `struct S<T = u8>` has to give
// `impl<T>`.
GenericsSyntax without_defaults(const GenericsSyntax& generics) {
  GenericsSyntax out = generics;
  for (ParamSyntax& param : out.params.elements) {
    if (TypeParam* t = get_if<TypeParam>(&param.kind)) t->default_value.reset();
  }
  return out;
}

GenericsSyntax with_where_predicates(const GenericsSyntax& generics, const Predicates& predicates) {
  GenericsSyntax out = generics;
  ensure_where(out);
  for (const PredicateSyntax& p : predicates) append_predicate(out, p);
  return out;
}

// Takes over the names alone and drops bounds: `S<'a, T: Copy>` yields `S<'a, T>`.
TypeSyntax type_of_item(const SyntaxToken& ident, const GenericsSyntax& generics) {
  AngleBracketedArgs args;
  for (const ParamSyntax& param : generics.params.elements) {
    GenericArgument arg;
    if (const LifetimeParam* lt = param.lifetime()) {
      arg.value = lt->lifetime;
    } else if (const TypeParam* t = param.type()) {
      arg.value = Box<TypeSyntax>(path_type_of(t->ident));
    } else {
      internal_error("Korvo does not support const generics yet");
    }
    args.args.push(std::move(arg), SyntaxToken::punct(','));
  }
  PathTypeSyntax ty;
  PathSegment segment;
  segment.ident = ident;
  segment.arguments = std::move(args);
  ty.path.segments.elements.push_back(std::move(segment));
  return TypeSyntax{std::move(ty)};
}

// For `'__a`, the parameters `<'a, T: Copy>` become `<'__a, 'a: '__a, T: Copy + '__a>`.
GenericsSyntax with_lifetime_bound(const GenericsSyntax& generics, std::string_view lifetime) {
  // The length is tested first, so front() is not called on an empty view; a lone apostrophe is
  // refused as well.
  if (lifetime.size() < 2 || lifetime.front() != '\'') {
    internal_error("not a lifetime: " + std::string(lifetime));
  }
  const LifetimeSyntax bound = LifetimeSyntax::make(lifetime.substr(1));

  GenericsSyntax out = generics;
  for (ParamSyntax& param : out.params.elements) {
    if (LifetimeParam* lt = get_if<LifetimeParam>(&param.kind)) {
      if (!lt->colon) lt->colon = SyntaxToken::punct(':');
      lt->bounds.push(bound, SyntaxToken::punct('+'));
    } else if (TypeParam* t = get_if<TypeParam>(&param.kind)) {
      if (!t->colon) t->colon = SyntaxToken::punct(':');
      t->bounds.push(TypeParamBound{bound}, SyntaxToken::punct('+'));
    }
  }
  // The new parameter goes in after the loop, otherwise it would be given itself as a bound.
  ParamSyntax first;
  first.kind = LifetimeParam{bound, nullopt, {}};
  auto& params = out.params;
  // Separators stand between elements, so a list that had elements needs one comma more, and an
  // empty list needs none.
  if (!params.elements.empty()) {
    params.separators.insert(params.separators.begin(), SyntaxToken::punct(','));
  }
  params.elements.insert(params.elements.begin(), std::move(first));
  return out;
}

// The walk over the types ends before the first query, since a later field may be the one that
// uses an early parameter. With parameters `<T, U>` and field types `Vec<T>`, `T` and `U::Item`,
// the result is `T: BOUND, U::Item: BOUND`: T gets one predicate for its two uses, and U gets none
// of its own.
GenericsSyntax with_bound_on_types(const GenericsSyntax& generics,
                                   const Vec<const TypeSyntax*>& field_types,
                                   const PathSyntax& bound) {
  FindTyParams visitor(generics);
  for (const TypeSyntax* ty : field_types) visitor.visit_field(*ty);

  GenericsSyntax out = generics;
  ensure_where(out);
  for (const ParamSyntax& param : generics.params.elements) {
    const TypeParam* t = param.type();
    if (t && visitor.is_used(t->ident)) {
      append_predicate(out, make_where_bounded_type(path_type_of(t->ident), bound));
    }
  }
  for (const PathTypeSyntax* assoc : visitor.associated_uses()) {
    append_predicate(out, make_where_bounded_type(TypeSyntax{*assoc}, bound));
  }
  return out;
}

GenericsSyntax with_where_predicates_from_fields(const internals::Container& container,
                                                 const GenericsSyntax& generics,
                                                 const FieldPredicates& from_field) {
  GenericsSyntax out = generics;
  ensure_where(out);
  for (const internals::Field& field : container.data.all_fields()) {
    if (const Predicates* predicates = from_field(field.attrs)) {
      for (const PredicateSyntax& p : *predicates) append_predicate(out, p);
    }
  }
  return out;
}

GenericsSyntax with_where_predicates_from_variants(const internals::Container& container,
                                                   const GenericsSyntax& generics,
                                                   const VariantPredicates& from_variant) {
  GenericsSyntax out = generics;
  const internals::Data::Enum* e = container.data.as_enum();
  // Returns before ensure_where, so a struct does not even gain an empty where clause.
  if (!e) return out;
  ensure_where(out);
  for (const internals::Variant& variant : e->variants) {
    if (const Predicates* predicates = from_variant(variant.attrs)) {
      for (const PredicateSyntax& p : *predicates) append_predicate(out, p);
    }
  }
  return out;
}

GenericsSyntax with_bound(const internals::Container& container, const GenericsSyntax& generics,
                          const FieldFilter& filter, const PathSyntax& bound) {
  Vec<const TypeSyntax*> types;
  if (const internals::Data::Enum* e = container.data.as_enum()) {
    for (const internals::Variant& variant : e->variants) {
      for (const internals::Field& field : variant.fields) {
        // Addresses are collected instead of copies; they point into the container, which has to
        // stay unchanged until the walk is done.
        if (filter(field.attrs, &variant.attrs)) types.push_back(&field.ty);
      }
    }
  } else if (const internals::Data::Struct* s = container.data.as_struct()) {
    for (const internals::Field& field : s->fields) {
      if (filter(field.attrs, nullptr)) types.push_back(&field.ty);
    }
  }
  return with_bound_on_types(generics, types, bound);
}

// The bounded type is built from the container's own generics, while the predicate is added to the
// `generics` passed in, which may already carry more predicates.
GenericsSyntax with_self_bound(const internals::Container& container,
                               const GenericsSyntax& generics, const PathSyntax& bound) {
  GenericsSyntax out = generics;
  ensure_where(out);
  append_predicate(out, make_where_bounded_type(type_of_item(container), bound));
  return out;
}

TypeSyntax type_of_item(const internals::Container& container) {
  return type_of_item(container.ident, container.generics);
}

// ---------------------------------------------------------------------------
// FindTyParams

FindTyParams::FindTyParams(const GenericsSyntax& generics) {
  for (const ParamSyntax& param : generics.params.elements) {
    if (const TypeParam* t = param.type()) declared_params_.insert(ident_key(t->ident));
  }
}

bool FindTyParams::is_declared(const SyntaxToken& ident) const {
  return declared_params_.count(ident_key(ident)) != 0;
}

bool FindTyParams::is_used(const SyntaxToken& ident) const {
  return used_params_.count(ident_key(ident)) != 0;
}

// Just the whole type of a field is tested for an associated path: `T::Item` is recorded, but the
// same path inside `Vec<T::Item>` is not.
void FindTyParams::visit_field(const TypeSyntax& ty) {
  if (const PathTypeSyntax* p = internals::ungroup(ty).as<PathTypeSyntax>()) {
    const auto& segments = p->path.segments.elements;
    if (segments.size() >= 2 && is_declared(segments.front().ident)) {
      associated_uses_.push_back(p);
    }
  }
  // The type is still walked after being recorded, since its arguments can use parameters, as U in
  // `T::Assoc<U>`.
  visit_type(ty);
}

void FindTyParams::visit_path(const PathSyntax& path) {
  const auto& segments = path.segments.elements;
  if (segments.empty()) return;
  // The last segment decides, so `std::marker::PhantomData<T>` stops here too. Its arguments are
  // not walked, and T does not count as used through it.
  if (segments.back().ident.is_keyword("PhantomData")) return;
  // A parameter can only be named by a bare identifier; `::T` and `m::T` refer to something else.
  if (!path.leading_colon && segments.size() == 1 && is_declared(segments.front().ident)) {
    used_params_.insert(ident_key(segments.front().ident));
  }
  for (const PathSegment& segment : segments) visit_path_segment(segment);
}

// Recurses through the type and marks the parameters it meets. The guard gives its level back on
// return, so depth_ measures nesting and does not add up over fields. A generic type costs two
// levels, one here and one in visit_path_arguments.
void FindTyParams::visit_type(const TypeSyntax& ty) {
  VisitDepthGuard guard(depth_);
  visit_node(Overloaded{
                 [&](const TypeArray& t) { visit_type(*t.elem); },
                 [&](const TypeBareFn& t) {
                   for (const BareFnArg& arg : t.inputs.elements) visit_type(*arg.ty);
                   visit_return_type(t.output);
                 },
                 [&](const TypeGroup& t) { visit_type(*t.elem); },
                 [&](const TypeParen& t) { visit_type(*t.elem); },
                 [&](const TypeSlice& t) { visit_type(*t.elem); },
                 [&](const TypePtr& t) { visit_type(*t.elem); },
                 [&](const TypeReference& t) { visit_type(*t.elem); },
                 [&](const TypeImplTrait& t) {
                   for (const TypeParamBound& b : t.bounds.elements) visit_type_param_bound(b);
                 },
                 [&](const TypeTraitObject& t) {
                   for (const TypeParamBound& b : t.bounds.elements) visit_type_param_bound(b);
                 },
                 [&](const PathTypeSyntax& t) {
                   // In `<T as Trait>::Item` the T stands in the qself and not in the path, so it
                   // is visited separately and counts as used.
                   if (t.qself) visit_type(*t.qself->ty);
                   visit_path(t.path);
                 },
                 [&](const TypeTuple& t) {
                   for (const TypeSyntax& e : t.elems.elements) visit_type(e);
                 },
                 [&](const TypeMacro& t) { visit_macro(t); },
                 [](const TypeInfer&) {},
                 [](const TypeNever&) {},
                 [](const TypeVerbatim&) {},
             },
             ty.node);
}

void FindTyParams::visit_path_segment(const PathSegment& segment) {
  visit_path_arguments(segment.arguments);
}

// Handles both `<A, Item = B>` and `(A) -> B`. Arguments that are neither a type nor an associated
// type binding, such as lifetimes, are passed over.
void FindTyParams::visit_path_arguments(const PathArguments& arguments) {
  VisitDepthGuard guard(depth_);
  if (const AngleBracketedArgs* angle = get_if<AngleBracketedArgs>(&arguments)) {
    for (const GenericArgument& arg : angle->args.elements) {
      if (const TypeSyntax* t = arg.type()) {
        visit_type(*t);
      } else if (const AssocType* a = get_if<AssocType>(&arg.value)) {
        visit_type(*a->ty);
      }
    }
  } else if (const ParenthesizedArgs* paren = get_if<ParenthesizedArgs>(&arguments)) {
    for (const TypeSyntax& input : paren->inputs.elements) visit_type(input);
    visit_return_type(paren->output);
  }
}

void FindTyParams::visit_return_type(const Optional<ReturnType>& output) {
  if (output) visit_type(*output->ty);
}

// A bound that is no trait, such as `'a`, cannot mention a type parameter and is skipped.
void FindTyParams::visit_type_param_bound(const TypeParamBound& bound) {
  if (const TraitBound* t = bound.trait()) visit_path(t->path);
}

void FindTyParams::visit_macro(const TypeMacro&) {}

}  // namespace korvo::bound
