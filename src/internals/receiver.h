// Rewriting `Self` inside an item into the item's own type. Generated code
// moves field types and bounds into wrapper types and remote impls, where
// `Self` would name something else.
#pragma once

#include <cstddef>

#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"

namespace korvo::internals::receiver {

// Rewrites, in place, every `Self` in the item's generics (parameter bounds
// and where clause) and in its struct or enum field types. Throws
// InternalError when the self type cannot be rebuilt or the syntax nests past
// the depth limit; neither happens for an item the parser produced.
void replace_receiver(ItemSyntax& item);

// The visitor. Each operation rewrites its node in place.
class ReplaceReceiver {
 public:
  // `self_type` (`S<'a, T>`, or `S`) must outlive the visitor.
  explicit ReplaceReceiver(const PathTypeSyntax& self_type) : self_type_(&self_type) {}

  // A fresh copy of the self type with every token at `span`.
  PathTypeSyntax self_ty(Span span) const;

  void visit_generics_mut(GenericsSyntax& generics);
  void visit_data_mut(decltype(ItemSyntax::data)& data);
  void visit_type_mut(TypeSyntax& ty);
  void visit_type_mut_impl(TypeSyntax& ty);
  void visit_type_path_mut(PathTypeSyntax& ty);
  void visit_type_path_mut_impl(PathTypeSyntax& ty);
  void visit_expr_mut(ExpressionSyntax& expr);
  void visit_expr_path_mut(ExpressionPathSyntax& expr);
  void visit_expr_path_mut_impl(ExpressionPathSyntax& expr);
  void visit_path_mut(PathSyntax& path);
  void visit_path_arguments_mut(PathArguments& arguments);
  void visit_return_type_mut(Optional<ReturnType>& output);
  void visit_type_param_bound_mut(TypeParamBound& bound);
  // `Self` inside a macro invocation is left alone.
  void visit_macro_mut(TypeMacro& mac);

  // `Self::Rest` into `<S<T>>::Rest`; a lone `Self` goes to self_to_expr_path.
  void self_to_qself(OptionalBox<QSelf>& qself, PathSyntax& path);
  // A lone `Self` into the self type's path with turbofish arguments.
  void self_to_expr_path(PathSyntax& path);

 private:
  const PathTypeSyntax* self_type_;
  size_t depth_ = 0;
};

}  // namespace korvo::internals::receiver
