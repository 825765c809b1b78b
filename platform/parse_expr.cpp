// Expressions: a precedence-climbing parser that builds the forms a rewrite
// walks into and keeps every other form as its tokens. Its job is mostly to
// find where an expression ends, exactly as rustc would.
#include <algorithm>

#include "platform/parse_internal.h"

namespace korvo {

using namespace parse_detail;

namespace {

// Binding strength, loosest first.
enum Prec : int {
  // Levels are consecutive and start at 1. A minimum of 0 therefore admits every operator, and
  // adding 1 to a level means "only what binds tighter", so a new level must keep its place in
  // this order.
  kAssign = 1,
  kRange,
  kOr,
  kAnd,
  kCompare,
  kBitOr,
  kBitXor,
  kBitAnd,
  kShift,
  kSum,
  kProduct,
  kCast,
};

// Selects what parse_bp does after the operand. Binary and Cast build nodes, while Assign and
// Range leave the whole expression as its tokens. Compound assignments such as `+=` are Binary,
// although they share the level of `=`.
enum class OpKind : uint8_t { Binary, Assign, Range, Cast };

struct BinOp {
  int prec;
  bool right_assoc;
  OpKind kind;
  std::string_view text;
};

// Looks at the next operator without consuming it, so a level that finds it too loose can leave it
// to its caller. An empty result ends the operand loop of parse_bp.
Optional<BinOp> binary_op(const ParseCursor& c) {
  if (c.peek_keyword("as")) return BinOp{kCast, false, OpKind::Cast, "as"};
  std::string_view op = c.peek_op_text();
  auto is = [&](std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), op) != set.end();
  };
  if (op.empty()) return nullopt;
  if (is({"*", "/", "%"})) return BinOp{kProduct, false, OpKind::Binary, op};
  if (is({"+", "-"})) return BinOp{kSum, false, OpKind::Binary, op};
  if (is({"<<", ">>"})) return BinOp{kShift, false, OpKind::Binary, op};
  if (op == "&") return BinOp{kBitAnd, false, OpKind::Binary, op};
  if (op == "^") return BinOp{kBitXor, false, OpKind::Binary, op};
  if (op == "|") return BinOp{kBitOr, false, OpKind::Binary, op};
  if (is({"==", "!=", "<", ">", "<=", ">="})) return BinOp{kCompare, false, OpKind::Binary, op};
  if (op == "&&") return BinOp{kAnd, false, OpKind::Binary, op};
  if (op == "||") return BinOp{kOr, false, OpKind::Binary, op};
  if (is({"..", "..="})) return BinOp{kRange, false, OpKind::Range, op};
  if (op == "=") return BinOp{kAssign, true, OpKind::Assign, op};
  // Right associative: in `a += b += c` the right side is parsed at kAssign again and takes in the
  // second `+=`.
  if (is({"+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>="}))
    return BinOp{kAssign, true, OpKind::Binary, op};
  return nullopt;
}

// Keywords that begin an expression.
bool is_expression_keyword(const TokenTree& t) {
  for (std::string_view kw :
       {"if", "match", "loop", "while", "for", "unsafe", "const", "move", "static", "return",
        "break", "continue", "let", "true", "false", "async", "yield", "become"})
    if (t.is_ident(kw)) return true;
  return false;
}

// Decides whether the optional operand after `..`, `return` or `break` is there. With `no_struct`
// a brace does not count: in `for i in 0.. { }` the range stays open and the brace is left as the
// loop's body.
bool can_begin_expression(const ParseCursor& c, bool no_struct) {
  const TokenTree* tree = c.peek_tree();
  if (!tree) return false;
  // Enough to commit to an operand: parse_other_primary then parses the contents and reports an
  // error if they are no expression.
  if (tree->is_group(Delimiter::None)) return true;
  const TokenTree* t = c.peek();
  if (t->is_literal()) return true;
  if (t->is_group()) return !t->is_group(Delimiter::Brace) || !no_struct;
  if (t->is_punct()) {
    // A lifetime here is a label, as in `return 'a: loop {}`.
    if (c.peek_lifetime()) return true;
    std::string_view op = c.peek_op_text();
    for (std::string_view s :
         {"-", "!", "*", "&", "&&", "|", "||", "..", "..=", "<", "<<", "::", "#"})
      if (op == s) return true;
    return false;
  }
  return !is_reserved_word(*t) || is_expression_keyword(*t);
}

// A tuple index: decimal digits only, within u32.
Optional<uint32_t> tuple_index(const std::string& text) {
  // UINT32_MAX has ten digits, so anything longer cannot fit. The length limit also keeps `v`
  // below 10^10, far from overflowing 64 bits.
  if (text.empty() || text.size() > 10) return nullopt;
  uint64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return nullopt;
    v = v * 10 + static_cast<uint64_t>(ch - '0');
  }
  // "4294967296" passes the length test and is refused here. "0" is an index, but "01" is not.
  if (v > UINT32_MAX || (text.size() > 1 && text[0] == '0')) return nullopt;
  return static_cast<uint32_t>(v);
}

// An expression being built: structural, or (verbatim) just the range of
// logged tokens it spans, copied out only when a parent needs the node.
struct Parsed {
  // Meaningful only while `verbatim` is false; otherwise materialize makes the node from `start`
  // and `end`, which are indices into the log.
  ExpressionSyntax expr;
  bool verbatim = false;
  size_t start = 0;
  size_t end = 0;
  // Stays 1 for a verbatim expression however deeply its source nests, because its tokens form a
  // single node.
  size_t depth = 1;  // height of the structural tree
};

// Recursive descent over one cursor. Each method notes the log's size before it consumes anything,
// then returns either a node or the range logged since. Ranges refer to this parser's log, so a
// result must be materialized before the parser goes away.
class ExprParser {
 public:
  explicit ExprParser(ParseCursor& c) : c_(c) {
    // A cursor that already has a log keeps it, so tokens read here also count in the ranges of a
    // parse already under way on that cursor.
    if (!c_.log()) {
      c_.set_log(&own_log_);
      owns_log_ = true;
    }
    log_ = c_.log();
  }
  ~ExprParser() {
    // Removes only a log this parser installed; without this the cursor would keep a pointer to
    // the destroyed `own_log_`.
    if (owns_log_) c_.set_log(nullptr);
  }
  // `log_` may point at this object's own `own_log_`, so a copy would refer to the original's log.
  ExprParser(const ExprParser&) = delete;
  ExprParser& operator=(const ExprParser&) = delete;

  // Stops at the first token that cannot continue the expression and does not treat it as an
  // error; checking for leftovers is up to the caller.
  Result<ExpressionSyntax> parse() {
    KORVO_TRY(p, parse_bp(0, false));
    return materialize(p);
  }

 private:
  // An index rather than an iterator, since the log may reallocate as it grows.
  size_t mark() const { return log_->size(); }

  // Covers everything consumed since `start`. Assigning the result over an expression drops the
  // nodes built for it so far, and its depth falls back to 1.
  Parsed verbatim_from(size_t start) {
    Parsed p;
    p.verbatim = true;
    p.start = start;
    p.end = mark();
    return p;
  }

  // Moves the node out of `p`, or copies the tokens in [start, end). For `a?` at the start of the
  // log that is [0, 2): the name and the question mark. Since `p` may be emptied, use it once.
  ExpressionSyntax materialize(Parsed& p) {
    if (!p.verbatim) return std::move(p.expr);
    ExprVerbatim v;
    v.tokens.assign(log_->begin() + static_cast<ptrdiff_t>(p.start),
                    log_->begin() + static_cast<ptrdiff_t>(p.end));
    return ExpressionSyntax{std::move(v)};
  }

  Result<Parsed> structural(ExpressionSyntax e, size_t start, size_t depth) {
    // NestingGuard bounds recursion, but `a.b.c.d` is built in a loop and gains a level with each
    // field without recursing. This check bounds such trees too, for whatever later walks them
    // recursively.
    if (depth > kMaxNestingDepth) return SpannedError(c_.prev_span(), "syntax nested too deeply");
    Parsed p;
    p.expr = std::move(e);
    p.start = start;
    p.end = mark();
    p.depth = depth;
    return p;
  }

  // A result cut loose from its parser's log: the expression owns its tokens, so it can outlive
  // the inner parser.
  struct Nested {
    ExpressionSyntax expr;
    size_t depth;
  };
  // A whole expression from another cursor (a group's contents).
  // Its frame stays small: nested parentheses recurse through it.
  [[gnu::noinline]] static Result<Nested> parse_nested(ParseCursor& inner) {
    // `sub` may own the log that `p` refers to, so nested_of has to run before `sub` is destroyed.
    // Tokens left in `inner` are not an error here; callers test for a separator or the end.
    ExprParser sub(inner);
    KORVO_TRY_ON_HEAP(p, sub.parse_bp(0, false));
    return sub.nested_of(p);
  }
  [[gnu::noinline]] Result<Nested> nested_of(Parsed& p) {
    size_t depth = p.depth;
    return Nested{materialize(p), depth};
  }

  // Parses an operand and then every operator of level `min_prec` or tighter. In `a + b * c - d`,
  // the right side of `+` is parsed from kProduct, takes `b * c` and stops at `-`. The loop here
  // then adds `- d`, giving one ExprBinary with first `a` and two links.
  Result<Parsed> parse_bp(int min_prec, bool no_struct) {
    ParseCursor::NestingGuard guard(c_);
    if (!guard.ok()) return guard.error();
    size_t start = mark();
    Parsed lhs;
    if (c_.peek_op("..") || c_.peek_op("..=")) {
      // A range without a left side is refused where a tighter operand is due: in `a + ..b` the
      // right side is parsed from kProduct, which is above kRange.
      if (min_prec > kRange) return c_.error_expected("expression");
      c_.eat_op(c_.peek_op_text());
      if (can_begin_expression(c_, no_struct)) {
        // One level above kRange, so `..a + 1` takes in `a + 1` but stops before another range or
        // an assignment. The result is dropped because its tokens are already in the log.
        KORVO_TRY(rhs, parse_bp(kRange + 1, no_struct));
        (void)rhs;
      }
      lhs = verbatim_from(start);
    } else {
      KORVO_TRY(operand, parse_unary(no_struct));
      lhs = std::move(operand);
    }
    int run = -1;  // the level of the run of operators `lhs` is, if any
    for (;;) {
      Optional<BinOp> op = binary_op(c_);
      // The operator is still unconsumed here, so an enclosing parse_bp with a lower minimum can
      // pick it up.
      if (!op || op->prec < min_prec) break;
      switch (op->kind) {
        case OpKind::Cast: {
          SyntaxToken as = c_.advance();
          KORVO_TRY(ty, parse_type(c_, false));
          ExprCast cast;
          // The new node wraps `lhs`, so `a as u8 as u16` nests to the left, one level per cast.
          size_t depth = lhs.depth + 1;
          cast.expr = materialize(lhs);
          cast.as_token = std::move(as);
          cast.ty = std::move(ty);
          KORVO_TRY(p, structural(ExpressionSyntax{std::move(cast)}, start, depth));
          lhs = std::move(p);
          break;
        }
        case OpKind::Range: {
          c_.eat_op(op->text);
          if (can_begin_expression(c_, no_struct)) {
            KORVO_TRY(rhs, parse_bp(kRange + 1, no_struct));
            (void)rhs;
          }
          lhs = verbatim_from(start);
          break;
        }
        case OpKind::Assign: {
          c_.advance();
          // Parsed at kAssign rather than one above it, so `a = b = c` groups as `a = (b = c)`.
          KORVO_TRY(rhs, parse_bp(kAssign, no_struct));
          (void)rhs;
          lhs = verbatim_from(start);
          break;
        }
        case OpKind::Binary: {
          // The dereference relies on binary_op having just seen this same operator at the cursor.
          OpToken tok = *c_.eat_op(op->text);
          // For a left-associative operator the right side must bind tighter: in `a - b - c` it
          // stops after `b`, and the second `-` becomes another link of the run.
          KORVO_TRY(rhs, parse_bp(op->right_assoc ? op->prec : op->prec + 1, no_struct));
          KORVO_TRY(p, binary(lhs, run == op->prec, std::move(tok), rhs, start));
          lhs = std::move(p);
          // Remembers that `lhs` is now an ExprBinary of this level. In `a * b + c` the run is at
          // kProduct when `+` arrives, so the levels differ and `a * b` becomes the first operand
          // of a new node.
          if (!op->right_assoc) run = op->prec;
          continue;
        }
      }
      // After a cast, range or assignment `lhs` is no ExprBinary, and binary() must not be told to
      // extend it.
      run = -1;
    }
    lhs.end = mark();
    return lhs;
  }

  // `lhs op rhs`; with `extend`, one more link of the run `lhs` already is.
  [[gnu::noinline]] Result<Parsed> binary(Parsed& lhs, bool extend, OpToken op, Parsed& rhs,
                                          size_t start) {
    ExprBinary::Link link{std::move(op), materialize(rhs)};
    if (extend) {
      // A new link does not raise the height of the run: `a + b` has depth 2, and `a + b + c + d`
      // still has 2. Long sums therefore stay clear of the nesting limit.
      size_t depth = std::max(lhs.depth, rhs.depth + 1);
      // Relies on `run` in parse_bp: `extend` is passed as true only when `lhs` is a structural
      // ExprBinary of the same level.
      lhs.expr.as<ExprBinary>()->rest.push_back(std::move(link));
      return structural(std::move(lhs.expr), start, depth);
    }
    ExprBinary bin;
    bin.first = materialize(lhs);
    bin.rest.push_back(std::move(link));
    return structural(ExpressionSyntax{std::move(bin)}, start, std::max(lhs.depth, rhs.depth) + 1);
  }

  // The forms below keep parse_unary's frame small: `- - x` and `&&x`
  // recurse through it.
  Result<Parsed> parse_unary(bool no_struct) {
    // Prefix operators recurse here without going through parse_bp, so they need a guard of their
    // own.
    ParseCursor::NestingGuard guard(c_);
    if (!guard.ok()) return guard.error();
    // Tested as a single character before the operator text is read, so that `&&x` is taken one
    // `&` at a time.
    if (c_.peek_punct('&')) return parse_borrow(no_struct);
    std::string_view op = c_.peek_op_text();
    if (op == "!" || op == "-" || op == "*") return parse_unary_op(no_struct);
    if (c_.peek_punct('#') && is_attribute_next()) return parse_attributed(no_struct);
    return parse_postfix(no_struct);
  }

  // `&x`, `&mut x`, `&raw const x`; `&&x` is two of them.
  [[gnu::noinline]] Result<Parsed> parse_borrow(bool no_struct) {
    size_t start = mark();
    c_.advance();
    const TokenTree* n = c_.peek(1);
    // `raw` is special only before `const` or `mut`; otherwise `&raw` borrows a variable of that
    // name.
    if (c_.peek_keyword("raw") && n && (n->is_ident("const") || n->is_ident("mut"))) {
      c_.advance();
      c_.advance();
    } else {
      c_.eat_keyword("mut");
    }
    KORVO_TRY_ON_HEAP(operand, parse_unary(no_struct));
    (void)operand;  // kept as its tokens
    return verbatim_result(start);
  }

  [[gnu::noinline]] Result<Parsed> parse_unary_op(bool no_struct) {
    size_t start = mark();
    auto tok = heap_new<SyntaxToken>(c_.advance());
    // The operand is a unary expression, not a full one: `-a.b` negates `a.b`, while `-a as u8`
    // casts `-a`.
    KORVO_TRY_ON_HEAP(operand, parse_unary(no_struct));
    return unary_of(start, *tok, operand);
  }

  [[gnu::noinline]] Result<Parsed> unary_of(size_t start, SyntaxToken& tok, Parsed& operand) {
    size_t depth = operand.depth + 1;
    ExprUnary u;
    u.op = std::move(tok);
    u.operand = materialize(operand);
    return structural(ExpressionSyntax{std::move(u)}, start, depth);
  }

  [[gnu::noinline]] Result<Parsed> parse_attributed(bool no_struct) {
    size_t start = mark();
    while (c_.peek_punct('#') && is_attribute_next()) {
      c_.advance();
      c_.advance();
    }
    KORVO_TRY_ON_HEAP(operand, parse_unary(no_struct));
    (void)operand;  // kept as its tokens
    return verbatim_result(start);
  }

  [[gnu::noinline]] Result<Parsed> verbatim_result(size_t start) { return verbatim_from(start); }

  bool is_attribute_next() const {
    const TokenTree* n = c_.peek(1);
    return n && n->is_group(Delimiter::Bracket);
  }

  Result<Parsed> parse_postfix(bool no_struct) {
    size_t start = mark();
    KORVO_TRY_ON_HEAP(primary, parse_primary(no_struct));
    return parse_postfix_rest(start, primary);
  }

  // Field accesses, calls, indexing and `?` after the operand.
  [[gnu::noinline]] Result<Parsed> parse_postfix_rest(size_t start, Parsed& operand) {
    Parsed e = std::move(operand);
    // Once `e` is verbatim it stays so: each later field, call or index merely extends its range.
    // In `a?.b(c)` the `?` settles that for the whole chain.
    for (;;) {
      if (c_.peek_op("?")) {
        c_.advance();
        e = verbatim_from(start);
        continue;
      }
      if (c_.peek_op(".")) {
        if (auto err = parse_dot(start, e)) return std::move(*err);
        continue;
      }
      if (c_.peek_group(Delimiter::Parenthesis)) {
        if (e.verbatim) {
          // The group is taken whole, so the arguments are not parsed or checked here.
          c_.advance();
          e = verbatim_from(start);
          continue;
        }
        if (auto err = parse_call(start, e)) return std::move(*err);
        continue;
      }
      if (c_.peek_group(Delimiter::Bracket)) {
        if (e.verbatim) {
          c_.advance();
          e = verbatim_from(start);
          continue;
        }
        if (auto err = parse_index(start, e)) return std::move(*err);
        continue;
      }
      break;
    }
    e.end = mark();
    return e;
  }

  // `.field`, `.0`, `.method(..)`, `.await` after `e`.
  [[gnu::noinline]] Optional<SpannedError> parse_dot(size_t start, Parsed& e) {
    // Success is an empty result with `e` replaced by the longer expression; an error comes back
    // as the value.
    SyntaxToken dot = c_.advance();
    const TokenTree* t = c_.peek();
    if (t && t->is_ident("await")) {
      c_.advance();
      e = verbatim_from(start);
      return nullopt;
    }
    if (t && t->is_ident()) {
      SyntaxToken name = c_.advance();
      if (c_.peek_op("::")) {
        KORVO_TRY(args, parse_angle_bracketed_args(c_));
        (void)args;
        // Generic arguments after a name are accepted only for a method call, as in
        // `x.collect::<T>()`.
        if (!c_.peek_group(Delimiter::Parenthesis)) return c_.error_expected("`(`");
      }
      // A method call keeps its receiver and arguments as tokens. `(a.b)(c)` is different: its
      // callee is an ExprParen, so it goes through parse_call.
      if (c_.peek_group(Delimiter::Parenthesis)) {
        c_.advance();
        e = verbatim_from(start);
        return nullopt;
      }
      if (e.verbatim) {
        e = verbatim_from(start);
        return nullopt;
      }
      ExprField f;
      size_t depth = e.depth + 1;
      f.base = materialize(e);
      f.dot = std::move(dot);
      f.member = MemberSyntax{std::move(name)};
      return replace(e, structural(ExpressionSyntax{std::move(f)}, start, depth));
    }
    if (t && t->is_literal()) {
      SyntaxToken lit = c_.advance();
      Optional<uint32_t> index = tuple_index(lit.text());
      // The member built below holds just a number and a span, so a literal that carries marks
      // stays as tokens rather than losing them.
      if (!index || e.verbatim || !lit.marks.empty()) {
        e = verbatim_from(start);  // `t.0.1` lexes `0.1` as one literal
        return nullopt;
      }
      ExprField f;
      size_t depth = e.depth + 1;
      f.base = materialize(e);
      f.dot = std::move(dot);
      f.member = MemberSyntax{MemberSyntax::Unnamed{*index, lit.span()}};
      return replace(e, structural(ExpressionSyntax{std::move(f)}, start, depth));
    }
    return c_.error_expected("field or method name");
  }

  // Calls and indexing leave `e` as the whole expression; nested ones
  // recurse through here, so the nodes are built on the heap.
  [[gnu::noinline]] Optional<SpannedError> parse_call(size_t start, Parsed& e) {
    // The caller has already seen the parenthesis, which the dereference depends on.
    auto en = on_heap([&] { return *c_.enter_group(Delimiter::Parenthesis); });
    auto call = heap_new<ExprCall>();
    call->paren = std::move(en->group);
    size_t depth = e.depth;
    // `f()` gives no arguments, and `f(a, b,)` gives two arguments and two separators. There are
    // thus as many separators as arguments, or one fewer.
    while (!en->inner.at_end()) {
      KORVO_TRY_ON_HEAP(arg, parse_nested(en->inner));
      depth = std::max(depth, arg.depth);
      call->args.elements.push_back(std::move(arg.expr));
      if (en->inner.at_end()) break;
      if (!en->inner.peek_op(",")) return en->inner.error_expected("`,`");
      call->args.separators.push_back(en->inner.advance());
    }
    call->paren.inner = en->inner.take_trailing_marks();
    call->func = materialize(e);
    // One above the deepest of callee and arguments: in `f(g(x))`, `x` has depth 1, `g(x)` 2 and
    // the whole 3.
    return replace(e, structural(ExpressionSyntax{std::move(*call)}, start, depth + 1));
  }

  [[gnu::noinline]] Optional<SpannedError> parse_index(size_t start, Parsed& e) {
    auto en = on_heap([&] { return *c_.enter_group(Delimiter::Bracket); });
    KORVO_TRY_ON_HEAP(index, parse_nested(en->inner));
    // The brackets must hold exactly one expression: `a[]` already fails in parse_nested, `a[1,
    // 2]` here.
    if (auto err = en->inner.expect_end()) return std::move(*err);
    auto ix = heap_new<ExprIndex>();
    size_t depth = std::max(e.depth, index.depth) + 1;
    ix->expr = materialize(e);
    ix->bracket = std::move(en->group);
    ix->index = std::move(index.expr);
    return replace(e, structural(ExpressionSyntax{std::move(*ix)}, start, depth));
  }

  static Optional<SpannedError> replace(Parsed& e, Result<Parsed> p) {
    // On failure `e` may already have been moved from, so callers must return the error and not go
    // on with `e`.
    if (!p) return std::move(p).error();
    e = std::move(*p);
    return nullopt;
  }

  // Consumes tokens up to (not including) the first one for which `stop`
  // holds; patterns are skipped this way, since their end is a fixed token.
  template <class Stop>
  Optional<SpannedError> skip_until(Stop stop, std::string_view what) {
    // The token that satisfies `stop` is left for the caller to consume. What is skipped is not
    // checked as a pattern; only running out of tokens is an error.
    while (!stop()) {
      if (c_.at_end()) return c_.error_expected(what);
      c_.advance();
    }
    return nullopt;
  }

  Optional<SpannedError> expect_block() {
    if (!c_.peek_group(Delimiter::Brace)) return c_.error_expected("`{`");
    c_.advance();
    return nullopt;
  }

  // Only parentheses go straight on: nested ones recurse through here.
  Result<Parsed> parse_primary(bool no_struct) {
    const TokenTree* tree = c_.peek_tree();
    // A None group is left to parse_other_primary, which has to record it as an ExprGroup.
    if (tree && !tree->is_group(Delimiter::None) && c_.peek()->is_group(Delimiter::Parenthesis))
      return parse_paren(mark());
    return parse_other_primary(no_struct);
  }

  [[gnu::noinline]] Result<Parsed> parse_other_primary(bool no_struct) {
    const TokenTree* tree = c_.peek_tree();
    if (!tree) return c_.error_expected("expression");
    size_t start = mark();
    if (tree->is_group(Delimiter::None)) {
      auto en = *c_.enter_group(Delimiter::None);
      KORVO_TRY(inner, parse_nested(en.inner));
      if (auto err = en.inner.expect_end()) return std::move(*err);
      // Keeping the group as a node preserves its grouping: a group holding `b + c` after `a *`
      // remains one factor.
      ExprGroup g;
      g.group = std::move(en.group);
      g.inner = std::move(inner.expr);
      return structural(ExpressionSyntax{std::move(g)}, start, inner.depth + 1);
    }
    const TokenTree* t = c_.peek();
    if (t->is_literal()) return structural(ExpressionSyntax{ExprLit{c_.advance()}}, start, 1);
    if (t->is_group(Delimiter::Parenthesis)) return parse_paren(start);
    if (t->is_group()) {
      c_.advance();  // an array or a block
      return verbatim_from(start);
    }
    if (t->is_punct()) {
      std::string_view op = c_.peek_op_text();
      if (op == "|" || op == "||") return parse_closure(start, no_struct);
      if (op == "<" || op == "<<" || op == "::") return parse_path_expr(start, no_struct);
      if (c_.peek_lifetime()) return parse_labeled(start, no_struct);
      return c_.error_expected("expression");
    }
    // A raw identifier such as `r#if` is a name, so it has to leave before the keyword tests.
    if (t->raw()) return parse_path_expr(start, no_struct);
    const std::string& kw = t->text();
    auto next_is_block = [&](size_t n) {
      const TokenTree* x = c_.peek(n);
      return x && x->is_group(Delimiter::Brace);
    };
    if (kw == "true" || kw == "false") {
      ExpressionPathSyntax path;
      PathSegment seg;
      seg.ident = c_.advance();
      path.path.segments.elements.push_back(std::move(seg));
      return structural(ExpressionSyntax{std::move(path)}, start, 1);
    }
    if (kw == "if") return parse_if(start);
    if (kw == "match" || kw == "while") {
      c_.advance();
      // Struct literals are off, so in `match x { }` the brace is the body and not a literal of
      // type `x`. Inside parentheses they are allowed again, because parse_nested starts afresh.
      KORVO_TRY(scrutinee, parse_bp(0, true));
      (void)scrutinee;
      if (auto err = expect_block()) return std::move(*err);
      return verbatim_from(start);
    }
    // `const`, `try` and `gen` count as blocks only with a brace right after them; `loop` and
    // `unsafe` are committed to at once and fail without one.
    if (kw == "loop" || kw == "unsafe" || (kw == "const" && next_is_block(1)) ||
        ((kw == "try" || kw == "gen") && next_is_block(1))) {
      c_.advance();
      if (auto err = expect_block()) return std::move(*err);
      return verbatim_from(start);
    }
    if (kw == "for") {
      const TokenTree* n = c_.peek(1);
      // `for<'a> |x| ..` is a closure with a lifetime binder. The cursor is still at `for` when
      // parse_bound_lifetimes takes over.
      if (n && n->is_punct('<')) {
        KORVO_TRY(binder, parse_bound_lifetimes(c_));
        (void)binder;
        return parse_closure(start, no_struct);
      }
      c_.advance();
      if (auto err = skip_until([&] { return c_.peek_keyword("in"); }, "`in`"))
        return std::move(*err);
      c_.advance();
      KORVO_TRY(iter, parse_bp(0, true));
      (void)iter;
      if (auto err = expect_block()) return std::move(*err);
      return verbatim_from(start);
    }
    if (kw == "async") {
      const TokenTree* n = c_.peek(1);
      bool move_next = n && n->is_ident("move");
      if (next_is_block(1) || (move_next && next_is_block(2))) {
        c_.advance();
        c_.eat_keyword("move");
        c_.advance();
        return verbatim_from(start);
      }
      if (move_next || (n && n->is_punct('|'))) return parse_closure(start, no_struct);
      return parse_path_expr(start, no_struct);  // an identifier in 2015 code
    }
    if (kw == "move" || kw == "static") return parse_closure(start, no_struct);
    if (kw == "return" || kw == "yield" || kw == "become" || kw == "break") {
      c_.advance();
      // A lifetime takes two steps of the cursor, its quote and its name. The label comes before
      // the optional value, as in `break 'a x`.
      if (kw == "break" && c_.peek_lifetime()) {
        c_.advance();
        c_.advance();
      }
      if (can_begin_expression(c_, no_struct)) {
        KORVO_TRY(value, parse_bp(0, no_struct));
        (void)value;
      }
      return verbatim_from(start);
    }
    if (kw == "continue") {
      c_.advance();
      if (c_.peek_lifetime()) {
        c_.advance();
        c_.advance();
      }
      return verbatim_from(start);
    }
    if (kw == "let") {
      c_.advance();
      if (auto err = skip_until([&] { return c_.peek_op("="); }, "`=`")) return std::move(*err);
      c_.advance();
      // Stops before `&&` and `||`: in `if let Some(x) = a && b` the scrutinee is `a`, and the
      // enclosing parse_bp joins the `let` and `b` with `&&`.
      KORVO_TRY(scrutinee, parse_bp(kCompare, no_struct));
      (void)scrutinee;
      return verbatim_from(start);
    }
    // Comes after all the keywords handled above, so a reserved word that gets here cannot start
    // an operand.
    if (is_reserved_word(*t)) return c_.error_expected("expression");
    return parse_path_expr(start, no_struct);
  }

  [[gnu::noinline]] Result<Parsed> parse_paren(size_t start) {
    auto en = on_heap([&] { return *c_.enter_group(Delimiter::Parenthesis); });
    ParseCursor& in = en->inner;
    if (in.at_end()) return verbatim_result(start);  // `()`
    KORVO_TRY_ON_HEAP(first, parse_nested(in));
    // With nothing after the first expression this is a plain parenthesis; a comma makes it a
    // tuple, so `(a)` becomes an ExprParen and `(a,)` stays as tokens.
    if (in.at_end()) return paren_of(start, en->group, first);
    return parse_tuple_rest(start, in);
  }

  [[gnu::noinline]] Result<Parsed> paren_of(size_t start, SyntaxGroup& group, Nested& first) {
    ExprParen p;
    p.paren = std::move(group);
    p.inner = std::move(first.expr);
    return structural(ExpressionSyntax{std::move(p)}, start, first.depth + 1);
  }

  // A tuple: check its elements, keep its tokens.
  [[gnu::noinline]] Result<Parsed> parse_tuple_rest(size_t start, ParseCursor& in) {
    while (!in.at_end()) {
      if (!in.peek_op(",")) return in.error_expected("`,` or `)`");
      in.advance();
      // A trailing comma ends the tuple, as in `(a, b,)`.
      if (in.at_end()) break;
      KORVO_TRY(elem, parse_nested(in));
      (void)elem;
    }
    return verbatim_from(start);
  }

  Result<Parsed> parse_if(size_t start) {
    c_.advance();
    KORVO_TRY(cond, parse_bp(0, true));
    (void)cond;
    if (auto err = expect_block()) return std::move(*err);
    // A loop rather than recursion, so a long `else if` chain uses up no nesting depth. A plain
    // `else` has to be the last branch.
    while (c_.eat_keyword("else")) {
      if (!c_.eat_keyword("if")) {
        if (auto err = expect_block()) return std::move(*err);
        break;
      }
      KORVO_TRY(next_cond, parse_bp(0, true));
      (void)next_cond;
      if (auto err = expect_block()) return std::move(*err);
    }
    return verbatim_from(start);
  }

  Result<Parsed> parse_closure(size_t start, bool no_struct) {
    c_.eat_keyword("static");
    c_.eat_keyword("async");
    c_.eat_keyword("move");
    // An empty parameter list arrives as the single operator `||`, so it is tried before a lone
    // `|`.
    if (!c_.eat_op("||")) {
      if (!c_.eat_punct('|')) return c_.error_expected("`|`");
      // Parameters hold no bare `|`: or-patterns there need parentheses.
      if (auto err = skip_until([&] { return c_.peek_punct('|'); }, "`|`")) return std::move(*err);
      c_.advance();
    }
    if (c_.eat_op("->")) {
      KORVO_TRY(ret, parse_type(c_, false));
      (void)ret;
      // With a written return type the body must be a block.
      if (auto err = expect_block()) return std::move(*err);
    } else {
      // A minimum of 0 lets the body reach as far right as it can: `|x| x + 1` is one closure, not
      // a sum.
      KORVO_TRY(body, parse_bp(0, no_struct));
      (void)body;
    }
    return verbatim_from(start);
  }

  // `'label: loop {..}`, `'label: {..}`.
  Result<Parsed> parse_labeled(size_t start, bool no_struct) {
    c_.advance();
    c_.advance();
    if (!c_.peek_op(":")) return c_.error_expected("`:`");
    c_.advance();
    if (c_.peek_keyword("loop") || c_.peek_keyword("while") || c_.peek_keyword("for")) {
      // Only the loop itself is parsed here; fields, calls or operators after it are left to the
      // callers, which see the labeled loop as their operand.
      KORVO_TRY(body, parse_primary(no_struct));
      (void)body;
    } else if (auto err = expect_block()) {
      return std::move(*err);
    }
    return verbatim_from(start);
  }

  Result<Parsed> parse_path_expr(size_t start, bool no_struct) {
    KORVO_TRY(path, parse_expression_path(c_));
    // A macro call, kept as its tokens. Without a delimited group after the `!`, nothing is
    // consumed and the path stands alone.
    if (!path.qself && c_.peek_op("!")) {
      const TokenTree* g = c_.peek(1);
      if (g && g->is_group() && !g->is_group(Delimiter::None)) {
        c_.advance();
        c_.advance();
        return verbatim_from(start);
      }
    }
    // Where struct literals are off, the brace stays unconsumed for the `if`, `match` or loop that
    // expects its body there.
    if (!no_struct && c_.peek_group(Delimiter::Brace)) {
      c_.advance();  // a struct literal
      return verbatim_from(start);
    }
    return structural(ExpressionSyntax{std::move(path)}, start, 1);
  }

  ParseCursor& c_;
  // Stays empty when the cursor brought its own log; `log_` points at whichever of the two is in
  // use.
  Vec<SyntaxToken> own_log_;
  Vec<SyntaxToken>* log_ = nullptr;
  bool owns_log_ = false;
};

}  // namespace

Result<ExpressionSyntax> parse_expression(ParseCursor& c) {
  ExprParser p(c);
  return p.parse();
}

Result<ExpressionSyntax> parse_expression(const TokenStream& tokens) {
  ParseCursor c(tokens);
  return parse_all(c, [](ParseCursor& c) { return parse_expression(c); });
}

}  // namespace korvo
