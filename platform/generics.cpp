/*
 * Prints a borrowed generics node in the shapes that generated code needs. split_generics only
 * stores pointers into the node; tokens appear when a view reaches emit_tokens. The three
 * bracketed views share print_list and differ in the function that prints one parameter and in a
 * leading `::`.
 */
#include "platform/generics.h"

namespace korvo {

namespace {

// The view's own brackets: at the spans of the written ones, and alone, so
// that nothing printed after them glues onto them.
SyntaxToken bracket(const Optional<SyntaxToken>& written, char ch) {
  return SyntaxToken::punct(ch, Spacing::Alone, written ? written->span() : Span{});
}

template <class Each>
void for_each_param_lifetimes_first(const GenericsSyntax& g, Each each) {
  // Two passes instead of a sort, so each kind keeps its written order: `<T, 'a, N>` is visited as
  // `'a`, `T`, `N`.
  for (const ParamSyntax& p : g.params.elements)
    if (p.lifetime()) each(p);
  for (const ParamSyntax& p : g.params.elements)
    if (!p.lifetime()) each(p);
}

void print_param_name(Printer& p, const ParamSyntax& param) {
  if (const LifetimeParam* lp = param.lifetime())
    print(p, lp->lifetime);
  else if (const TypeParam* tp = param.type())
    p.token(tp->ident);
  else
    p.token(param.const_param()->ident);
}

template <class PrintParam>
void print_list(TokenStream& out, const GenericsSyntax& g, PrintParam print_param) {
  Printer p(out);
  p.token(bracket(g.lt, '<'));
  bool first = true;
  for_each_param_lifetimes_first(g, [&](const ParamSyntax& param) {
    // Commas are made afresh before each parameter but the first, so `<T,>` prints as `<T>`.
    if (!first) p.token(SyntaxToken::punct(','));
    first = false;
    print_param(p, param);
  });
  p.token(bracket(g.gt, '>'));
  p.finish();
}

}  // namespace

SplitGenerics split_generics(const GenericsSyntax& generics) {
  SplitGenerics out;
  out.impl_params.generics = &generics;
  out.type_args.generics = &generics;
  out.expr_args.generics = &generics;
  // Null stands for no clause; otherwise this points into `generics`.
  out.where_clause.where_clause = generics.where_clause ? &*generics.where_clause : nullptr;
  return out;
}

ExprArgsView as_turbofish(const TypeArgsView& args) {
  return ExprArgsView{args.generics};
}

void emit_tokens(TokenStream& out, const ImplParamsView& v) {
  // Without this return an empty list would print as `<>`.
  if (!v.generics || v.generics->params.empty()) return;
  print_list(out, *v.generics, print_bounded_param);
}

void emit_tokens(TokenStream& out, const TypeArgsView& v) {
  if (!v.generics || v.generics->params.empty()) return;
  print_list(out, *v.generics, print_param_name);
}

void emit_tokens(TokenStream& out, const ExprArgsView& v) {
  if (!v.generics || v.generics->params.empty()) return;
  emit_tokens(out, OpToken::make("::"));
  print_list(out, *v.generics, print_param_name);
}

void emit_tokens(TokenStream& out, const WhereClauseView& v) {
  if (!v.where_clause) return;
  emit_tokens(out, *v.where_clause);
}

}  // namespace korvo
