/*
 * Turns syntax nodes back into tokens in source order. The print overloads recurse through a node
 * and hand its leaves to one Printer, which builds groups on a stack of frames. Calls to open and
 * close must pair up, and finish has to run last to empty that stack. Invisible groups mostly
 * travel as marks on tokens and groups, and are opened or closed as those go by. Some separators
 * and brackets absent from a node are made up while printing. The emit_tokens overloads are the
 * way in for callers who hold only a stream, and the one for generics also reorders the
 * parameters.
 */
#include "platform/literal.h"
#include "platform/syntax.h"

namespace korvo {

// ---------------------------------------------------------------------------
// Printer

Printer::Printer(TokenStream& out) : out_(out) {}

// Tokens go to the innermost open group, or straight to the caller's stream when none is open.
TokenStream& Printer::current() {
  return frames_.empty() ? out_ : frames_.back().stream;
}

// The frame is taken off the stack before the push, so that current() names the parent, which
// receives the finished group. There must be a frame to pop; callers check this first.
void Printer::pop() {
  Frame f = std::move(frames_.back());
  frames_.pop_back();
  current().push(TokenTree::group(f.delimiter, std::move(f.stream), f.span, f.open, f.close));
}

void Printer::apply(const NoneMark& m) {
  switch (m.kind) {
    case NoneMark::Kind::Open:
      // The false flag tells this frame from one made by open(), so a later Close mark may end it.
      // The original group's spans are kept for the rebuilt one.
      frames_.push_back(Frame{TokenStream{}, false, Delimiter::None, m.group.span(),
                              m.group.span_open(), m.group.span_close()});
      break;
    case NoneMark::Kind::Close:
      // A close with no open in this printer belongs to an enclosing node.
      if (!frames_.empty() && !frames_.back().explicit_group) pop();
      break;
    case NoneMark::Kind::Empty:
      // A group with no content has no token to open and close it around, so it is pushed whole.
      current().push(m.group);
      break;
  }
}

// Marks are split around the push: a token with an Open before it and a Close after it comes out
// wrapped in its own invisible group.
void Printer::token(const SyntaxToken& t) {
  for (const NoneMark& m : t.marks)
    if (!m.after) apply(m);
  current().push(t.tree);
  for (const NoneMark& m : t.marks)
    if (m.after) apply(m);
}

void Printer::tree(const TokenTree& t) {
  current().push(t);
}

void Printer::stream(const TokenStream& s) {
  current().append(s);
}

// Leading marks are applied before the new frame is pushed, so the invisible groups they open
// enclose this group instead of landing inside it.
void Printer::open(const SyntaxGroup& g) {
  for (const NoneMark& m : g.marks)
    if (!m.after) apply(m);
  frames_.push_back(Frame{TokenStream{}, true, g.delimiter, g.span, g.open, g.close});
}

// Works from the inside out. Invisible frames still open within the group are folded in first,
// then the marks stored for its end are applied, then the group itself is popped, and only then do
// the marks behind it act on the parent.
void Printer::close(const SyntaxGroup& g) {
  while (!frames_.empty() && !frames_.back().explicit_group) pop();
  for (const NoneMark& m : g.inner) apply(m);
  if (!frames_.empty()) pop();
  for (const NoneMark& m : g.marks)
    if (m.after) apply(m);
}

// Tokens in an open frame have not reached the caller's stream yet. Popping every frame, visible
// or not, delivers them.
void Printer::finish() {
  while (!frames_.empty()) pop();
}

// ---------------------------------------------------------------------------
// Exact printers

namespace {

// The result may refer to a temporary passed as `fallback`, which dies at the end of the full
// expression. Use it within the same call and do not store it.
const SyntaxToken& or_default(const Optional<SyntaxToken>& t, const SyntaxToken& fallback) {
  return t ? *t : fallback;
}

// Segments from `from` on, with a call-site `::` where one is missing.
void print_segments(Printer& p, const SeparatedList<PathSegment, OpToken>& segs, size_t from) {
  // Separator i belongs behind segment i. With three segments and one stored separator, the first
  // gap prints the stored `::`, the second a new one, and nothing follows the last segment. A
  // stored trailing separator is printed.
  for (size_t i = from; i < segs.elements.size(); ++i) {
    print(p, segs.elements[i]);
    if (i < segs.separators.size())
      print(p, segs.separators[i]);
    else if (i + 1 < segs.elements.size())
      print(p, OpToken::make("::"));
  }
}

// The path holds the trait's segments and the rest in one list, and `position` counts those before
// the `>`. For `<T as A::B>::C` it is 2: `A::B` prints inside the brackets and `C` after them.
void print_qualified(Printer& p, const OptionalBox<QSelf>& qself, const PathSyntax& path) {
  if (!qself) {
    print(p, path);
    return;
  }
  const auto& segs = path.segments;
  // Clamped so that a position beyond the last segment cannot index out of range.
  size_t pos = std::min(qself->position, segs.elements.size());
  print(p, qself->lt);
  print(p, *qself->ty);
  if (pos > 0) {
    print(p, or_default(qself->as_token, SyntaxToken::ident("as")));
    if (path.leading_colon) print(p, *path.leading_colon);
    for (size_t i = 0; i < pos; ++i) {
      print(p, segs.elements[i]);
      // The separator behind the last trait segment is held back here, because its place is after
      // the `>`, where it is printed below.
      if (i + 1 < pos) {
        if (i < segs.separators.size())
          print(p, segs.separators[i]);
        else
          print(p, OpToken::make("::"));
      }
    }
  }
  print(p, qself->gt);
  if (pos > 0) {
    if (pos - 1 < segs.separators.size())
      print(p, segs.separators[pos - 1]);
    else
      print(p, OpToken::make("::"));
  } else {
    // With no trait, as in `<T>::C`, no segment precedes the `>`, so the `::` after it is taken
    // from `leading_colon`.
    print(p, path.leading_colon ? *path.leading_colon : OpToken::make("::"));
  }
  print_segments(p, segs, pos);
}

void print_lifetime_bounds(Printer& p, const SeparatedList<LifetimeSyntax>& bounds) {
  print(p, bounds);
}

}  // namespace

void print(Printer& p, const SyntaxToken& t) {
  p.token(t);
}
void print(Printer& p, const OpToken& t) {
  p.op(t);
}

// A lifetime is two tokens in a stream, the apostrophe and the name, and each carries its own
// marks.
void print(Printer& p, const LifetimeSyntax& x) {
  p.token(x.apostrophe);
  p.token(x.ident);
}

void print(Printer& p, const AngleBracketedArgs& x) {
  if (x.colon2) p.op(*x.colon2);
  p.token(x.lt);
  print(p, x.args);
  p.token(x.gt);
}

void print(Printer& p, const ReturnType& x) {
  p.op(x.arrow);
  print(p, *x.ty);
}

void print(Printer& p, const ParenthesizedArgs& x) {
  p.open(x.paren);
  print(p, x.inputs);
  p.close(x.paren);
  if (x.output) print(p, *x.output);
}

void print(Printer& p, const PathSegment& x) {
  p.token(x.ident);
  // The arguments hold one alternative at a time, so at most one of these two prints; a plain
  // segment ends after its name.
  if (auto* a = get_if<AngleBracketedArgs>(&x.arguments)) print(p, *a);
  if (auto* a = get_if<ParenthesizedArgs>(&x.arguments)) print(p, *a);
}

void print(Printer& p, const PathSyntax& x) {
  if (x.leading_colon) p.op(*x.leading_colon);
  print_segments(p, x.segments, 0);
}

void print(Printer& p, const PathTypeSyntax& x) {
  print_qualified(p, x.qself, x.path);
}
void print(Printer& p, const ExpressionPathSyntax& x) {
  print_qualified(p, x.qself, x.path);
}

void print(Printer& p, const BoundLifetimes& x) {
  p.token(x.for_token);
  p.token(x.lt);
  print(p, x.lifetimes);
  p.token(x.gt);
}

// Modifiers may stand on either side of the lifetimes, as in `?for<'a> T` or `for<'a> ?T`. The
// flag keeps the written order, and without lifetimes both settings print the same.
void print(Printer& p, const TraitBound& x) {
  if (x.paren) p.open(*x.paren);
  if (x.modifiers_first) p.tokens(x.modifiers);
  if (x.lifetimes) print(p, *x.lifetimes);
  if (!x.modifiers_first) p.tokens(x.modifiers);
  print(p, x.path);
  if (x.paren) p.close(*x.paren);
}

void print(Printer& p, const TypeParamBound& x) {
  visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // A verbatim bound is raw tokens. The other alternatives are resolved to their own print
        // overload at compile time.
        if constexpr (std::is_same_v<T, VerbatimBound>)
          p.tokens(v.tokens);
        else
          print(p, v);
      },
      x.value);
}

void print(Printer& p, const GenericArgument& x) {
  visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, LifetimeSyntax>) {
          print(p, v);
        } else if constexpr (std::is_same_v<T, Box<TypeSyntax>>) {
          print(p, *v);
        } else if constexpr (std::is_same_v<T, ConstArgument>) {
          p.tokens(v.tokens);
        } else if constexpr (std::is_same_v<T, AssocType>) {
          p.token(v.ident);
          if (v.generics) print(p, *v.generics);
          p.token(v.eq);
          print(p, *v.ty);
        } else if constexpr (std::is_same_v<T, AssocConst>) {
          p.token(v.ident);
          if (v.generics) print(p, *v.generics);
          p.token(v.eq);
          p.tokens(v.value.tokens);
        } else {
          // Makes a newly added alternative fail to compile here instead of being printed as if it
          // were a constraint.
          static_assert(std::is_same_v<T, Constraint>);
          p.token(v.ident);
          if (v.generics) print(p, *v.generics);
          p.token(v.colon);
          print(p, v.bounds);
        }
      },
      x.value);
}

void print(Printer& p, const BareFnArg& x) {
  for (const AttributeSyntax& a : x.attrs) print(p, a);
  if (x.name) {
    p.token(x.name->ident);
    p.token(x.name->colon);
  }
  print(p, *x.ty);
}

namespace {

// Holds one overload per kind of type. Child types go back through print, which visits them with a
// new TypePrinter on the same Printer, so the frame stack is shared through the recursion.
struct TypePrinter {
  Printer& p;

  void operator()(const TypeVerbatim& t) { p.tokens(t.tokens); }
  void operator()(const TypeArray& t) {
    p.open(t.bracket);
    print(p, *t.elem);
    p.token(t.semi);
    print(p, *t.len);
    p.close(t.bracket);
  }
  void operator()(const TypeBareFn& t) {
    if (t.lifetimes) print(p, *t.lifetimes);
    if (t.unsafe_token) p.token(*t.unsafe_token);
    if (t.abi) {
      p.token(t.abi->extern_token);
      if (t.abi->name) p.token(*t.abi->name);
    }
    p.token(t.fn_token);
    p.open(t.paren);
    print(p, t.inputs);
    if (t.variadic) {
      // A comma is added only when an input precedes the dots without one: `fn(u8, ...)` as parsed
      // keeps its own comma in the inputs, and `fn(...)` needs none.
      if (!t.inputs.empty() && !t.inputs.trailing()) p.token(SyntaxToken::punct(','));
      for (const AttributeSyntax& a : t.variadic->attrs) print(p, a);
      if (t.variadic->name) {
        p.token(t.variadic->name->ident);
        p.token(t.variadic->name->colon);
      }
      p.op(t.variadic->dots);
      if (t.variadic->comma) p.token(*t.variadic->comma);
    }
    p.close(t.paren);
    if (t.output) print(p, *t.output);
  }
  void operator()(const TypeGroup& t) {
    // Although this group is invisible, open() marks its frame as explicit. Only the matching
    // close ends it, and a Close mark inside does not.
    p.open(t.group);
    print(p, *t.elem);
    p.close(t.group);
  }
  void operator()(const TypeImplTrait& t) {
    p.token(t.impl_token);
    print(p, t.bounds);
  }
  void operator()(const TypeTraitObject& t) {
    if (t.dyn_token) p.token(*t.dyn_token);
    print(p, t.bounds);
  }
  void operator()(const TypeInfer& t) { p.token(t.underscore); }
  void operator()(const TypeNever& t) { p.token(t.bang); }
  void operator()(const TypeMacro& t) {
    print(p, t.path);
    p.token(t.bang);
    p.token(t.group);
  }
  void operator()(const TypeParen& t) {
    p.open(t.paren);
    print(p, *t.elem);
    p.close(t.paren);
  }
  void operator()(const PathTypeSyntax& t) { print(p, t); }
  void operator()(const TypePtr& t) {
    p.token(t.star);
    p.token(t.mutability);
    print(p, *t.elem);
  }
  void operator()(const TypeReference& t) {
    p.token(t.and_token);
    if (t.lifetime) print(p, *t.lifetime);
    if (t.mut_token) p.token(*t.mut_token);
    print(p, *t.elem);
  }
  void operator()(const TypeSlice& t) {
    p.open(t.bracket);
    print(p, *t.elem);
    p.close(t.bracket);
  }
  void operator()(const TypeTuple& t) {
    p.open(t.paren);
    print(p, t.elems);
    // `(T,)` stays a tuple when built in code without its comma.
    if (t.elems.size() == 1 && t.elems.separators.empty()) p.token(SyntaxToken::punct(','));
    p.close(t.paren);
  }
};

// Adds no parentheses for precedence. An operand prints grouped only if the tree holds an
// ExprParen or ExprGroup around it, so code that builds expressions has to put those in.
struct ExprPrinter {
  Printer& p;

  void operator()(const ExprVerbatim& e) { p.tokens(e.tokens); }
  void operator()(const ExprLit& e) { p.token(e.lit); }
  void operator()(const ExprGroup& e) {
    p.open(e.group);
    print(p, *e.inner);
    p.close(e.group);
  }
  void operator()(const ExprBinary& e) {
    print(p, *e.first);
    // A chain is stored flat: `a + b + c` is a first operand and two links, so its length costs
    // loop turns and not recursion depth.
    for (const ExprBinary::Link& link : e.rest) {
      p.op(link.op);
      print(p, *link.right);
    }
  }
  void operator()(const ExprUnary& e) {
    p.token(e.op);
    print(p, *e.operand);
  }
  void operator()(const ExprCall& e) {
    print(p, *e.func);
    p.open(e.paren);
    print(p, e.args);
    p.close(e.paren);
  }
  void operator()(const ExprCast& e) {
    print(p, *e.expr);
    p.token(e.as_token);
    print(p, *e.ty);
  }
  void operator()(const ExprField& e) {
    print(p, *e.base);
    p.token(e.dot);
    print(p, e.member);
  }
  void operator()(const ExprIndex& e) {
    print(p, *e.expr);
    p.open(e.bracket);
    print(p, *e.index);
    p.close(e.bracket);
  }
  void operator()(const ExprParen& e) {
    p.open(e.paren);
    print(p, *e.inner);
    p.close(e.paren);
  }
  void operator()(const ExpressionPathSyntax& e) { print(p, e); }
};

}  // namespace

void print(Printer& p, const TypeSyntax& x) {
  visit_node(TypePrinter{p}, x.node);
}

void print(Printer& p, const MemberSyntax& x) {
  if (const SyntaxToken* id = x.ident()) {
    p.token(*id);
  } else {
    const MemberSyntax::Unnamed& u = *x.unnamed();
    // A tuple index is kept as a number, so its literal is made here, with the stored span. It
    // goes through tree() because it has no marks to apply.
    p.tree(TokenTree::literal(integer_literal_text(u.index), u.span));
  }
}

void print(Printer& p, const ExpressionSyntax& x) {
  visit(ExprPrinter{p}, x.node);
}

namespace {

// Prints a parameter with its default but without its attributes, so that the generics overload of
// emit_tokens can leave those out. A lifetime parameter matches neither branch and has no default.
void print_param_body(Printer& p, const ParamSyntax& x) {
  print_bounded_param(p, x);
  if (const TypeParam* tp = x.type(); tp && tp->default_value) {
    p.token(tp->default_value->eq);
    print(p, tp->default_value->ty);
  } else if (const ConstParam* cp = x.const_param(); cp && cp->default_value) {
    p.token(cp->default_value->eq);
    p.tokens(cp->default_value->tokens);
  }
}

}  // namespace

void print_bounded_param(Printer& p, const ParamSyntax& x) {
  if (const LifetimeParam* lp = x.lifetime()) {
    print(p, lp->lifetime);
    // A written colon is kept even with no bounds, as in `'a:`. One is made up only when there are
    // bounds to introduce, and type parameters below follow the same rule.
    if (lp->colon)
      p.token(*lp->colon);
    else if (!lp->bounds.empty())
      p.token(SyntaxToken::punct(':'));
    print_lifetime_bounds(p, lp->bounds);
  } else if (const TypeParam* tp = x.type()) {
    p.token(tp->ident);
    if (tp->colon)
      p.token(*tp->colon);
    else if (!tp->bounds.empty())
      p.token(SyntaxToken::punct(':'));
    print(p, tp->bounds);
  } else {
    // Neither a lifetime nor a type, so it must be a const parameter; the dereference relies on
    // there being just these three kinds.
    const ConstParam& cp = *x.const_param();
    p.token(cp.const_token);
    p.token(cp.ident);
    p.token(cp.colon);
    print(p, cp.ty);
  }
}

void print(Printer& p, const ParamSyntax& x) {
  for (const AttributeSyntax& a : x.attrs) print(p, a);
  print_param_body(p, x);
}

void print(Printer& p, const PredicateSyntax& x) {
  if (auto* tp = get_if<TypePredicate>(&x.kind)) {
    if (tp->lifetimes) print(p, *tp->lifetimes);
    print(p, tp->bounded_ty);
    p.token(tp->colon);
    print(p, tp->bounds);
  } else {
    const auto& lp = get<LifetimePredicate>(x.kind);
    print(p, lp.lifetime);
    p.token(lp.colon);
    print_lifetime_bounds(p, lp.bounds);
  }
}

void print(Printer& p, const WhereSyntax& x) {
  p.token(x.where_token);
  print(p, x.predicates);
}

void print(Printer& p, const GenericsSyntax& x) {
  // Written but empty brackets `<>` are printed. Only a node with neither a `<` nor parameters
  // prints nothing.
  if (!x.lt && x.params.empty()) return;
  p.token(or_default(x.lt, SyntaxToken::punct('<')));
  print(p, x.params);
  p.token(or_default(x.gt, SyntaxToken::punct('>')));
}

// ---------------------------------------------------------------------------
// Into streams

void emit_tokens(TokenStream& out, const SyntaxToken& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const OpToken& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const LifetimeSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const AngleBracketedArgs& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const ParenthesizedArgs& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const ReturnType& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const PathSegment& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const PathSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const PathTypeSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const ExpressionPathSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const BoundLifetimes& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const TraitBound& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const TypeParamBound& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const GenericArgument& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const BareFnArg& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const TypeSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const MemberSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const ExpressionSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const ParamSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const PredicateSyntax& x) {
  emit_via_printer(out, x);
}

void emit_tokens(TokenStream& out, const WhereSyntax& x) {
  // A `where` without predicates is dropped here, whereas print would still write the keyword.
  if (x.predicates.empty()) return;
  emit_via_printer(out, x);
}

void emit_tokens(TokenStream& out, const GenericsSyntax& x) {
  // Empty brackets are dropped too, unlike in print, which keeps a written `<>`.
  if (x.params.empty()) return;
  // Fresh brackets at the written ones' spans: the written `<` may be joint
  // to an attribute's `#` that is not printed here.
  auto bracket = [](const Optional<SyntaxToken>& t, char ch) {
    return SyntaxToken::punct(ch, Spacing::Alone, t ? t->span() : Span{});
  };
  Printer p(out);
  p.token(bracket(x.lt, '<'));
  bool first = true;
  // Commas are made anew, because the stored ones belong to the old order and may include a
  // trailing one.
  auto emit_param = [&](const ParamSyntax& param) {
    if (!first) p.token(SyntaxToken::punct(','));
    first = false;
    print_param_body(p, param);
  };
  // Lifetimes go first, as Rust requires, and each pass keeps the relative order: `<T, 'a, U>`
  // comes out as `<'a, T, U>`.
  for (const ParamSyntax& param : x.params.elements)
    if (param.lifetime()) emit_param(param);
  for (const ParamSyntax& param : x.params.elements)
    if (!param.lifetime()) emit_param(param);
  p.token(bracket(x.gt, '>'));
  // This overload drives its own printer, so it must also flush it: a mark on a parameter's token
  // may have left an invisible group open.
  p.finish();
}

}  // namespace korvo
