#include "src/internals/receiver.h"

#include <utility>

#include "platform/generics.h"
#include "platform/internal_error.h"
#include "platform/vec.h"
#include "platform/visit_depth.h"
#include "src/internals/respan.h"

namespace korvo::internals::receiver {
namespace {

// Joins several lambdas into one callable, so that `std::visit` picks a branch by overload
// resolution. A lambda for the exact type wins over a generic `auto&` one, which can therefore
// serve as the fallback.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// `S<'a, T, N>`, or `S`.
TokenStream self_type_tokens(const ItemSyntax& item) {
  TokenStream out;
  emit_tokens(out, item.ident);
  emit_tokens(out, split_generics(item.generics).type_args);
  return out;
}

PathTypeSyntax parse_self_type(const TokenStream& tokens) {
  Result<PathTypeSyntax> parsed = parse_path_type(tokens);
  // The tokens come from the item itself, so a failure here is reported as an internal error and
  // not as a problem in the user's input.
  if (!parsed) internal_error(parsed.error().text());
  return std::move(parsed).value();
}

// The None-group marks of a replaced token go to the first and last token of
// what replaces it, so every invisible group stays balanced when printed.
void move_marks(const SyntaxToken& from, SyntaxToken& first, SyntaxToken& last) {
  Vec<NoneMark> before, after;
  for (const NoneMark& m : from.marks) (m.after ? after : before).push_back(m);
  if (!before.empty()) {
    // Marks before a token are listed first.
    before.insert(before.end(), first.marks.begin(), first.marks.end());
    first.marks = std::move(before);
  }
  last.marks.insert(last.marks.end(), after.begin(), after.end());
}

// The token that ends the path when printed: the `>` of `S<T>`, or the identifier of `S`. The path
// must have at least one segment.
SyntaxToken& last_token(PathSyntax& path) {
  PathSegment& seg = path.segments.elements.back();
  if (AngleBracketedArgs* args = seg.angle()) return args->gt;
  return seg.ident;
}

bool starts_with_self(const PathSyntax& path) {
  return !path.leading_colon && !path.segments.empty() &&
         path.segments.elements.front().ident.is_keyword("Self");
}

}  // namespace

void replace_receiver(ItemSyntax& item) {
  // Declared ahead of the visitor, which keeps only a pointer to it. Being a separate copy, it is
  // not touched by the rewriting of the generics below.
  const PathTypeSyntax self_type = parse_self_type(self_type_tokens(item));
  ReplaceReceiver visitor(self_type);
  visitor.visit_generics_mut(item.generics);
  visitor.visit_data_mut(item.data);
}

PathTypeSyntax ReplaceReceiver::self_ty(Span span) const {
  // Spans are replaced on tokens, so the type is printed, respanned and parsed again for each use.
  return parse_self_type(respan::respan(tokens_of(*self_type_), span));
}

void ReplaceReceiver::visit_generics_mut(GenericsSyntax& generics) {
  for (ParamSyntax& param : generics.params.elements) {
    if (TypeParam* t = get_if<TypeParam>(&param.kind)) {
      for (TypeParamBound& bound : t->bounds.elements) visit_type_param_bound_mut(bound);
    }
  }
  if (!generics.where_clause) return;
  for (PredicateSyntax& predicate : generics.where_clause->predicates.elements) {
    if (TypePredicate* p = get_if<TypePredicate>(&predicate.kind)) {
      visit_type_mut(p->bounded_ty);
      for (TypeParamBound& bound : p->bounds.elements) visit_type_param_bound_mut(bound);
    }
  }
}

void ReplaceReceiver::visit_data_mut(decltype(ItemSyntax::data)& data) {
  auto visit_fields = [this](FieldListSyntax& fields) {
    for (FieldSyntax& field : fields.fields.elements) visit_type_mut(field.ty);
  };
  visit(Overloaded{
            [&](ItemSyntax::Struct& s) { visit_fields(s.fields); },
            [&](ItemSyntax::Enum& e) {
              for (VariantSyntax& v : e.variants.elements) visit_fields(v.fields);
            },
            [](ItemSyntax::Union&) {},
        },
        data);
}

void ReplaceReceiver::visit_type_mut(TypeSyntax& ty) {
  VisitDepthGuard guard(depth_);
  if (PathTypeSyntax* p = ty.as<PathTypeSyntax>()) {
    // A bare `Self` in type position takes the self type as it is, `S<T>`. It is caught before
    // visit_type_path_mut, which would send it to self_to_expr_path and give it the turbofish of
    // an expression.
    if (!p->qself && p->path.is_ident("Self")) {
      const SyntaxToken self_token = p->path.segments.elements.front().ident;
      PathTypeSyntax replacement = self_ty(self_token.span());
      move_marks(self_token, replacement.path.segments.elements.front().ident,
                 last_token(replacement.path));
      ty.node = std::move(replacement);
      return;
    }
    visit_type_path_mut(*p);
    return;
  }
  visit_type_mut_impl(ty);
}

void ReplaceReceiver::visit_type_mut_impl(TypeSyntax& ty) {
  visit_node(Overloaded{
                 [&](TypeArray& t) {
                   visit_type_mut(*t.elem);
                   visit_expr_mut(*t.len);
                 },
                 [&](TypeBareFn& t) {
                   for (BareFnArg& arg : t.inputs.elements) visit_type_mut(*arg.ty);
                   visit_return_type_mut(t.output);
                 },
                 [&](TypeGroup& t) { visit_type_mut(*t.elem); },
                 [&](TypeParen& t) { visit_type_mut(*t.elem); },
                 [&](TypeSlice& t) { visit_type_mut(*t.elem); },
                 [&](TypePtr& t) { visit_type_mut(*t.elem); },
                 [&](TypeReference& t) { visit_type_mut(*t.elem); },
                 [&](TypeImplTrait& t) {
                   for (TypeParamBound& b : t.bounds.elements) visit_type_param_bound_mut(b);
                 },
                 [&](TypeTraitObject& t) {
                   for (TypeParamBound& b : t.bounds.elements) visit_type_param_bound_mut(b);
                 },
                 [&](TypeTuple& t) {
                   for (TypeSyntax& e : t.elems.elements) visit_type_mut(e);
                 },
                 [&](TypeMacro& t) { visit_macro_mut(t); },
                 [&](PathTypeSyntax& t) { visit_type_path_mut_impl(t); },
                 [](TypeInfer&) {},
                 [](TypeNever&) {},
                 [](TypeVerbatim&) {},
             },
             ty.node);
}

// A path that already has a qualifier keeps it: in `<Self as Tr>::Out` the `Self` is found by
// visiting the qualifier's type. After a rewrite the inserted self type is walked as well, which
// changes nothing because it holds no `Self`.
void ReplaceReceiver::visit_type_path_mut(PathTypeSyntax& ty) {
  if (!ty.qself) self_to_qself(ty.qself, ty.path);
  visit_type_path_mut_impl(ty);
}

void ReplaceReceiver::visit_type_path_mut_impl(PathTypeSyntax& ty) {
  if (ty.qself) visit_type_mut(*ty.qself->ty);
  visit_path_mut(ty.path);
}

void ReplaceReceiver::visit_expr_mut(ExpressionSyntax& expr) {
  VisitDepthGuard guard(depth_);
  visit(Overloaded{
            [&](ExprBinary& e) {
              visit_expr_mut(*e.first);
              for (ExprBinary::Link& link : e.rest) visit_expr_mut(*link.right);
            },
            [&](ExprCall& e) {
              visit_expr_mut(*e.func);
              for (ExpressionSyntax& arg : e.args.elements) visit_expr_mut(arg);
            },
            [&](ExprCast& e) {
              visit_expr_mut(*e.expr);
              visit_type_mut(*e.ty);
            },
            [&](ExprField& e) { visit_expr_mut(*e.base); },
            [&](ExprIndex& e) {
              visit_expr_mut(*e.expr);
              visit_expr_mut(*e.index);
            },
            [&](ExprParen& e) { visit_expr_mut(*e.inner); },
            [&](ExpressionPathSyntax& e) { visit_expr_path_mut(e); },
            [&](ExprUnary& e) { visit_expr_mut(*e.operand); },
            // Blocks, macros, literals, method calls, invisible groups
            // and the rest are kept as they are.
            [](auto&) {},
        },
        expr.node);
}

// A lone `Self` is not caught earlier here, as it is for types, so it goes through self_to_qself
// to self_to_expr_path and comes out as `S::<T>`.
void ReplaceReceiver::visit_expr_path_mut(ExpressionPathSyntax& expr) {
  if (!expr.qself) self_to_qself(expr.qself, expr.path);
  visit_expr_path_mut_impl(expr);
}

void ReplaceReceiver::visit_expr_path_mut_impl(ExpressionPathSyntax& expr) {
  if (expr.qself) visit_type_mut(*expr.qself->ty);
  visit_path_mut(expr.path);
}

// Looks only into the arguments of each segment, as in `Vec<Self>`. A `Self` at the head of the
// path must have been handled by the caller.
void ReplaceReceiver::visit_path_mut(PathSyntax& path) {
  for (PathSegment& segment : path.segments.elements) visit_path_arguments_mut(segment.arguments);
}

void ReplaceReceiver::visit_path_arguments_mut(PathArguments& arguments) {
  VisitDepthGuard guard(depth_);
  if (AngleBracketedArgs* angle = get_if<AngleBracketedArgs>(&arguments)) {
    for (GenericArgument& arg : angle->args.elements) {
      if (TypeSyntax* t = arg.type()) {
        visit_type_mut(*t);
      } else if (AssocType* a = get_if<AssocType>(&arg.value)) {
        visit_type_mut(*a->ty);
      }
    }
  } else if (ParenthesizedArgs* paren = get_if<ParenthesizedArgs>(&arguments)) {
    for (TypeSyntax& input : paren->inputs.elements) visit_type_mut(input);
    visit_return_type_mut(paren->output);
  }
}

void ReplaceReceiver::visit_return_type_mut(Optional<ReturnType>& output) {
  if (output) visit_type_mut(*output->ty);
}

void ReplaceReceiver::visit_type_param_bound_mut(TypeParamBound& bound) {
  if (TraitBound* t = get_if<TraitBound>(&bound.value)) visit_path_mut(t->path);
}

void ReplaceReceiver::visit_macro_mut(TypeMacro&) {}

void ReplaceReceiver::self_to_qself(OptionalBox<QSelf>& qself, PathSyntax& path) {
  if (!starts_with_self(path)) return;
  if (path.segments.size() == 1) {
    self_to_expr_path(path);
    return;
  }
  auto& segments = path.segments;
  const SyntaxToken self_token = segments.elements.front().ident;
  const Span span = self_token.span();

  QSelf q;
  q.lt = SyntaxToken::punct('<', Spacing::Alone, span);
  q.ty = Box<TypeSyntax>(TypeSyntax{self_ty(span)});
  q.position = 0;
  q.gt = SyntaxToken::punct('>', Spacing::Alone, span);
  move_marks(self_token, q.lt, q.gt);
  qself = std::move(q);

  if (segments.separators.empty()) {
    path.leading_colon = OpToken::make("::");
  } else {
    path.leading_colon = std::move(segments.separators.front());
    segments.separators.erase(segments.separators.begin());
  }
  segments.elements.erase(segments.elements.begin());
}

void ReplaceReceiver::self_to_expr_path(PathSyntax& path) {
  const SyntaxToken self_token = path.segments.elements.front().ident;
  PathSyntax replacement = self_ty(self_token.span()).path;
  for (PathSegment& segment : replacement.segments.elements) {
    AngleBracketedArgs* args = segment.angle();
    // In an expression a `<` right after a name reads as less-than, so `S<T>` has to become
    // `S::<T>`. Arguments that already have the `::`, and empty lists, are left alone.
    if (args && !args->colon2 && !args->args.empty()) args->colon2 = OpToken::make("::");
  }
  move_marks(self_token, replacement.segments.elements.front().ident, last_token(replacement));
  path = std::move(replacement);
}

}  // namespace korvo::internals::receiver
