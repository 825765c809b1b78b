/*
 * Walks a token stream for the parser while looking through None groups, the invisible groups a
 * token stream can hold. A cursor is a stack of frames, one per stream being read, and
 * `CursorWalk::settle` alone opens, skips and leaves None groups. Peeks settle a copy of the
 * stack, so they never move the cursor; the consuming calls settle the real one and keep each
 * crossing as a mark on the token. The `eat_` and `expect_` calls peek first and then advance, so
 * a failed one consumes nothing.
 */
#include <algorithm>
#include <array>

#include "platform/syntax.h"

namespace korvo {

namespace {

// Operators of more than one character, as rustc glues them. Every
// three-character operator's first two characters are an operator too, so
// gluing can grow one character at a time.
constexpr std::array<std::string_view, 25> kMultiOps = {
    "::", "->",  "=>",  "==", "!=", "<=", ">=", "&&", "||", "..", "...", "..=", "<<",
    ">>", "<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=",  "<-",
};
constexpr std::string_view kSingleOps = "=<>!~+-*/%^&|@.,;:#$?'";

// The result views the static tables, never `text`, so it stays valid after the caller's buffer is
// gone. Empty means no such operator.
std::string_view find_op(std::string_view text) {
  if (text.size() == 1) {
    size_t i = kSingleOps.find(text[0]);
    return i == std::string_view::npos ? std::string_view{} : kSingleOps.substr(i, 1);
  }
  for (std::string_view op : kMultiOps) {
    // `<-` is never glued: `Foo<-1>` and `a<-b` both read as `<` then `-`.
    if (op == text && op != "<-") return op;
  }
  return {};
}

bool is_none_group(const TokenTree& t) {
  return t.is_group(Delimiter::None);
}

// A None group with no token inside at any depth.
bool is_hollow(const TokenTree& t) {
  if (!is_none_group(t)) return false;
  // An explicit stack instead of recursion, so deeply nested empty groups do not use up the call
  // stack.
  Vec<const TokenStream*> stack{&t.stream()};
  while (!stack.empty()) {
    const TokenStream* s = stack.back();
    stack.pop_back();
    for (const TokenTree& child : *s) {
      if (!is_none_group(child)) return false;
      stack.push_back(&child.stream());
    }
  }
  return true;
}

// An Open mark keeps an empty shell with the group's spans, since the tokens inside are consumed
// one by one. An Empty mark keeps the whole group, nested hollow ones included. A Close mark needs
// no group.
NoneMark make_mark(NoneMark::Kind kind, bool after, const TokenTree& group) {
  NoneMark m;
  m.kind = kind;
  m.after = after;
  if (kind == NoneMark::Kind::Open) {
    m.group = TokenTree::group(Delimiter::None, TokenStream(), group.span(), group.span_open(),
                               group.span_close());
  } else if (kind == NoneMark::Kind::Empty) {
    m.group = group;
  }
  return m;
}

// For a group, errors point at the opening delimiter instead of the whole group.
Span error_span(const TokenTree& t) {
  return t.is_group() ? t.span_open() : t.span();
}

char close_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return ')';
    case Delimiter::Brace:
      return '}';
    case Delimiter::Bracket:
      return ']';
    case Delimiter::None:
      return 0;
  }
  return 0;
}

char open_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return '(';
    case Delimiter::Brace:
      return '{';
    case Delimiter::Bracket:
      return '[';
    case Delimiter::None:
      return 0;
  }
  return 0;
}

// The longest operator starting at `pos`, grown while the characters are joint. `>>=` grows from
// `>` to `>>` to `>>=`; `&&&` stops at `&&` because three of them are no operator. Only this one
// stream is read, so characters on two sides of a None group's edge are never glued.
std::string_view glue_at(const TokenStream& s, size_t pos) {
  const TokenTree& t = s[pos];
  if (!t.is_punct()) return {};
  std::string buf(1, t.ch());
  std::string_view best = find_op(buf);
  for (size_t i = pos; s[i].spacing() == Spacing::Joint && i + 1 < s.size() && s[i + 1].is_punct();
       ++i) {
    buf += s[i + 1].ch();
    std::string_view next = find_op(buf);
    if (next.empty()) break;
    best = next;
  }
  return best;
}

}  // namespace

// Moves a frame stack to the next token. With `descend`, steps into None
// groups so that the result is a token that is not one; without, stops at
// them. Hollow None groups are skipped and finished looked-through groups
// left; when `marks` is given, each crossing is recorded there.
struct CursorWalk {
  template <class Frames>
  static const TokenTree* settle(Frames& frames, Vec<NoneMark>* marks, bool descend, bool after) {
    for (;;) {
      auto& f = frames.back();
      if (f.pos == f.stream->size()) {
        // The bottom frame is not invisible, so its end is the end of input, and the stack never
        // becomes empty.
        if (!f.invisible) return nullptr;
        frames.pop_back();
        // The parent still stands on the group just finished; without this step it would be
        // entered again.
        frames.back().pos++;
        if (marks) marks->push_back(make_mark(NoneMark::Kind::Close, after, TokenTree::ident("")));
        continue;
      }
      const TokenTree& t = (*f.stream)[f.pos];
      if (is_none_group(t)) {
        if (is_hollow(t)) {
          if (marks) marks->push_back(make_mark(NoneMark::Kind::Empty, after, t));
          f.pos++;
          continue;
        }
        if (!descend) return &t;
        if (marks) marks->push_back(make_mark(NoneMark::Kind::Open, after, t));
        // The push may move the frames, so `f` must not be used after it; the next round fetches
        // it anew.
        frames.push_back({&t.stream(), 0, true});
        continue;
      }
      return &t;
    }
  }
};

// Only the address of `tokens` is kept, so the stream must outlive the cursor and its checkpoints.
// Errors at the end point at the last token, or at the closing delimiter of a last group.
ParseCursor::ParseCursor(const TokenStream& tokens) : frames_{{&tokens, 0, false}} {
  if (!tokens.empty()) {
    const TokenTree& last = tokens.back();
    end_span_ = last.is_group() ? last.span_close() : last.span();
  }
}

// For a stream whose end lies elsewhere, such as a group's closing delimiter or the string literal
// the text came from. An empty stream then still has a place to report.
ParseCursor::ParseCursor(const TokenStream& tokens, Span end)
    : frames_{{&tokens, 0, false}}, end_span_(end) {}

const TokenTree* ParseCursor::peek(size_t n) const {
  // Without None groups in the way, the n-th token is just the n-th tree.
  const Frame& top = frames_.back();
  const TokenStream& s = *top.stream;
  // Counts the plain trees from here, up to `n + 1`. With `n` = 1 and `a b` ahead, `k` reaches 2
  // and `b` is returned without copying the frames. A None group or the stream's end stops the
  // count early and the slow walk below decides.
  size_t k = 0;
  while (k <= n && top.pos + k < s.size() && !is_none_group(s[top.pos + k])) ++k;
  if (k == n + 1) return &s[top.pos + n];
  Vec<Frame> walk = frames_;
  for (;;) {
    const TokenTree* t = CursorWalk::settle(walk, nullptr, true, false);
    if (!t || n == 0) return t;
    --n;
    walk.back().pos++;
  }
}

const TokenTree* ParseCursor::peek_tree() const {
  const Frame& top = frames_.back();
  // Unlike `peek`, this may return a None group itself, provided it holds some token.
  if (top.pos < top.stream->size() && !is_hollow((*top.stream)[top.pos]))
    return &(*top.stream)[top.pos];
  Vec<Frame> walk = frames_;
  return CursorWalk::settle(walk, nullptr, false, false);
}

bool ParseCursor::at_end() const {
  return peek() == nullptr;
}

bool ParseCursor::peek_ident() const {
  const TokenTree* t = peek();
  return t && t->is_ident();
}

bool ParseCursor::peek_keyword(std::string_view kw) const {
  const TokenTree* t = peek();
  return t && t->is_ident(kw);
}

bool ParseCursor::peek_punct(char ch) const {
  const TokenTree* t = peek();
  return t && t->is_punct(ch);
}

std::string_view ParseCursor::peek_op_text(size_t n) const {
  const Frame& top = frames_.back();
  const TokenStream& s = *top.stream;
  size_t k = 0;
  while (k <= n && top.pos + k < s.size() && !is_none_group(s[top.pos + k])) ++k;
  if (k == n + 1) return glue_at(s, top.pos + n);
  Vec<Frame> walk = frames_;
  for (;;) {
    const TokenTree* t = CursorWalk::settle(walk, nullptr, true, false);
    if (!t) return {};
    if (n == 0) return glue_at(*walk.back().stream, walk.back().pos);
    --n;
    walk.back().pos++;
  }
}

// Matches the whole glued operator: with `>>` ahead, `peek_op(">")` is false while
// `peek_punct('>')` is true. `op` must not be empty. The first character is compared beforehand to
// spare the gluing.
bool ParseCursor::peek_op(std::string_view op) const {
  const TokenTree* t = peek();
  if (!t || !t->is_punct() || t->ch() != op[0]) return false;
  return peek_op_text() == op;
}

bool ParseCursor::peek_lifetime() const {
  if (!peek_punct('\'')) return false;
  const TokenTree* t = peek(1);
  return t && t->is_ident();
}

bool ParseCursor::peek_literal() const {
  const TokenTree* t = peek();
  return t && t->is_literal();
}

bool ParseCursor::peek_group(Delimiter d) const {
  // `peek` steps into None groups, so it could never report one.
  const TokenTree* t = d == Delimiter::None ? peek_tree() : peek();
  return t && t->is_group(d);
}

Span ParseCursor::peek_span() const {
  const TokenTree* t = peek();
  return t ? error_span(*t) : end_span_;
}

// Runs after the position has moved past `tok`. It leaves None groups that ended with this token
// and skips hollow ones, so those marks go on this token rather than the next. It stops in front
// of a None group with content, so `enter_group` can still take it whole.
void ParseCursor::finish_consume(SyntaxToken& tok) {
  const Frame& top = frames_.back();
  bool settled =
      top.pos < top.stream->size() ? !is_none_group((*top.stream)[top.pos]) : !top.invisible;
  if (!settled) CursorWalk::settle(frames_, &tok.marks, false, true);
  prev_span_ = tok.tree.span();
  consumed_any_ = true;
  // Logged last, so that the logged copy carries the trailing marks too.
  if (log_) log_->push_back(tok);
}

// At the end of input this gives an empty identifier at the end span, and neither the log nor the
// previous span changes. Callers therefore peek first.
SyntaxToken ParseCursor::advance() {
  Frame& top = frames_.back();
  if (top.pos < top.stream->size() && !is_none_group((*top.stream)[top.pos])) {
    SyntaxToken tok((*top.stream)[top.pos++]);
    finish_consume(tok);
    return tok;
  }
  SyntaxToken tok;
  const TokenTree* t = CursorWalk::settle(frames_, &tok.marks, true, false);
  if (!t) return SyntaxToken(TokenTree::ident("", end_span_));
  tok.tree = *t;
  frames_.back().pos++;
  finish_consume(tok);
  return tok;
}

// Like `advance`, but a None group with content is consumed as one tree instead of being opened.
SyntaxToken ParseCursor::advance_tree() {
  SyntaxToken tok;
  const TokenTree* t = CursorWalk::settle(frames_, &tok.marks, false, false);
  if (!t) return SyntaxToken(TokenTree::ident("", end_span_));
  tok.tree = *t;
  frames_.back().pos++;
  finish_consume(tok);
  return tok;
}

Optional<SyntaxToken> ParseCursor::eat_keyword(std::string_view kw) {
  if (!peek_keyword(kw)) return nullopt;
  return advance();
}

Optional<SyntaxToken> ParseCursor::eat_punct(char ch) {
  if (!peek_punct(ch)) return nullopt;
  return advance();
}

Optional<OpToken> ParseCursor::eat_op(std::string_view op) {
  if (!peek_op(op)) return nullopt;
  OpToken out;
  out.chars.reserve(op.size());
  // One token is taken per character, so each keeps its own span and marks.
  for (size_t i = 0; i < op.size(); ++i) out.chars.push_back(advance());
  return out;
}

Result<SyntaxToken> ParseCursor::expect_ident(std::string_view what) {
  if (!peek_ident()) return error_expected(what);
  return advance();
}

Result<SyntaxToken> ParseCursor::expect_keyword(std::string_view kw) {
  if (!peek_keyword(kw)) return error_expected("`" + std::string(kw) + "`");
  return advance();
}

Result<SyntaxToken> ParseCursor::expect_punct(char ch) {
  if (!peek_punct(ch)) return error_expected(std::string("`") + ch + "`");
  return advance();
}

Result<OpToken> ParseCursor::expect_op(std::string_view op) {
  if (!peek_op(op)) return error_expected("`" + std::string(op) + "`");
  return *eat_op(op);
}

Optional<ParseCursor::Entered> ParseCursor::enter_group(Delimiter d) {
  if (!peek_group(d)) return nullopt;
  SyntaxToken tok = d == Delimiter::None ? advance_tree() : advance();
  const TokenTree& g = tok.tree;
  Entered e{SyntaxGroup(d), ParseCursor(g.stream(), g.span_close())};
  e.group.span = g.span();
  e.group.open = g.span_open();
  e.group.close = g.span_close();
  e.group.marks = std::move(tok.marks);
  // Lets an error at the inner end name the delimiter, as in "expected `,`, found `)`". It is zero
  // for a None group, which reports an unexpected end of input instead.
  e.inner.end_char_ = close_char(d);
  // The depth carries over, so nesting through groups counts towards the same limit.
  e.inner.depth_ = depth_;
  return e;
}

Result<ParseCursor::Entered> ParseCursor::expect_group(Delimiter d) {
  if (auto e = enter_group(d)) return std::move(*e);
  char open = open_char(d);
  return error_expected(open ? std::string("`") + open + "`" : std::string("group"));
}

// Commits the walk only when nothing but hollow groups and group ends remain. If a token is still
// ahead, the marks are dropped and the cursor stays where it was.
Vec<NoneMark> ParseCursor::take_trailing_marks() {
  Vec<NoneMark> marks;
  Vec<Frame> walk = frames_;
  if (CursorWalk::settle(walk, &marks, false, false) != nullptr) return {};
  frames_ = std::move(walk);
  return marks;
}

namespace {

std::string describe(const ParseCursor& c, const TokenTree& t) {
  switch (t.kind()) {
    case TokenKind::Ident:
    case TokenKind::Literal:
      return t.to_string();
    case TokenKind::Punct:
      // A lifetime is shown whole, `'a` rather than `'`, and likewise an operator: `->` rather
      // than `-`.
      if (c.peek_lifetime()) return "'" + c.peek(1)->to_string();
      return std::string(c.peek_op_text());
    case TokenKind::Group: {
      char open = open_char(t.delimiter());
      return open ? std::string(1, open) : t.to_string();
    }
  }
  return t.to_string();
}

}  // namespace

SpannedError ParseCursor::error_expected(std::string_view what) const {
  const TokenTree* t = peek();
  if (!t) {
    if (end_char_)
      return SpannedError(end_span_,
                          "expected " + std::string(what) + ", found `" + end_char_ + "`");
    return SpannedError(end_span_, "unexpected end of input, expected " + std::string(what));
  }
  return SpannedError(error_span(*t),
                      "expected " + std::string(what) + ", found `" + describe(*this, *t) + "`");
}

SpannedError ParseCursor::error_unexpected() const {
  const TokenTree* t = peek();
  if (!t) return SpannedError(end_span_, "unexpected end of input");
  return SpannedError(error_span(*t), "unexpected token `" + describe(*this, *t) + "`");
}

Optional<SpannedError> ParseCursor::expect_end() const {
  if (at_end()) return nullopt;
  return error_unexpected();
}

// Counts one level of nesting for as long as the guard lives. At the limit it leaves the depth
// alone, and `ok_` remembers this so that the destructor does not lower a count it never raised.
ParseCursor::NestingGuard::NestingGuard(ParseCursor& c) : c_(c), ok_(c.depth_ < kMaxNestingDepth) {
  if (ok_) ++c_.depth_;
}

ParseCursor::NestingGuard::~NestingGuard() {
  if (ok_) --c_.depth_;
}

SpannedError ParseCursor::NestingGuard::error() const {
  return SpannedError(c_.peek_span(), "syntax nested too deeply");
}

// Copies positions, not tokens. The depth is left out, as the guards restore it themselves.
ParseCursor::Checkpoint ParseCursor::checkpoint() const {
  return Checkpoint{frames_, prev_span_, consumed_any_, log_ ? log_->size() : 0};
}

void ParseCursor::rewind(const Checkpoint& cp) {
  frames_ = cp.frames;
  prev_span_ = cp.prev_span;
  consumed_any_ = cp.consumed_any;
  // Drops the tokens logged by the abandoned attempt: with 5 entries at the checkpoint and 8 now,
  // the last 3 go.
  if (log_ && log_->size() > cp.log_size) log_->resize(cp.log_size);
}

// ---------------------------------------------------------------------------

OpToken OpToken::make(std::string_view text, Span span) {
  OpToken op;
  for (size_t i = 0; i < text.size(); ++i) {
    op.chars.push_back(
        SyntaxToken::punct(text[i], i + 1 < text.size() ? Spacing::Joint : Spacing::Alone, span));
  }
  return op;
}

std::string OpToken::text() const {
  std::string s;
  for (const SyntaxToken& c : chars) s += c.tree.ch();
  return s;
}

LifetimeSyntax LifetimeSyntax::make(std::string_view name, Span span, bool raw) {
  LifetimeSyntax lt;
  // Joint, as a token stream spells a lifetime: an apostrophe directly followed by its identifier.
  lt.apostrophe = SyntaxToken::punct('\'', Spacing::Joint, span);
  lt.ident = SyntaxToken::ident(name, span, raw);
  return lt;
}

std::string LifetimeSyntax::to_string() const {
  return "'" + name();
}

bool PathSyntax::is_ident(std::string_view text) const {
  // True for `a`, but not for `::a`, `a::b` or `a<T>`.
  return !leading_colon && segments.size() == 1 && !segments.elements[0].has_arguments() &&
         segments.elements[0].ident.tree.is_ident(text);
}

bool TraitBound::is_maybe() const {
  return std::any_of(modifiers.begin(), modifiers.end(),
                     [](const SyntaxToken& t) { return t.tree.is_punct('?'); });
}

}  // namespace korvo
