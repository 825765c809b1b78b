// The three ways a derive prints an item's generics: as the parameters of an
// impl, as the arguments of the self type, and as its where clause.
#pragma once

#include "platform/syntax.h"

namespace korvo {

// `<'a: 'b, T: Bound, const N: usize>`: lifetimes first, then type and const
// parameters in order, with bounds, without defaults or attributes. Nothing
// when there are no parameters.
struct ImplParamsView {
  const GenericsSyntax* generics = nullptr;
};

// `<'a, T, N>`: the parameter names, lifetimes first. Nothing when there are
// no parameters.
struct TypeArgsView {
  const GenericsSyntax* generics = nullptr;
};

// `::<'a, T, N>`, the same arguments for an expression. Nothing when there
// are no parameters.
struct ExprArgsView {
  const GenericsSyntax* generics = nullptr;
};

// `where` and the predicates as written; nothing when absent or empty.
struct WhereClauseView {
  const WhereSyntax* where_clause = nullptr;
};

// The views borrow `generics`, which must outlive them.
struct SplitGenerics {
  ImplParamsView impl_params;
  TypeArgsView type_args;
  ExprArgsView expr_args;
  WhereClauseView where_clause;
};

SplitGenerics split_generics(const GenericsSyntax& generics);
ExprArgsView as_turbofish(const TypeArgsView& args);

void emit_tokens(TokenStream& out, const ImplParamsView& v);
void emit_tokens(TokenStream& out, const TypeArgsView& v);
void emit_tokens(TokenStream& out, const ExprArgsView& v);
void emit_tokens(TokenStream& out, const WhereClauseView& v);

}  // namespace korvo
