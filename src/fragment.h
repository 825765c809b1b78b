// Generated code that is either one expression or the statements of a block,
// and the three ways of placing it into surrounding code.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/tokens.h"

namespace korvo {

struct Fragment {
  enum class Kind : uint8_t { Expr, Block };

  Kind kind = Kind::Expr;
  // One expression, or block contents without the braces.
  TokenStream tokens;

  static Fragment expr(TokenStream tokens) { return {Kind::Expr, std::move(tokens)}; }
  static Fragment block(TokenStream tokens) { return {Kind::Block, std::move(tokens)}; }
  bool is_expr() const { return kind == Kind::Expr; }
  bool is_block() const { return kind == Kind::Block; }
};

namespace fragment {

// In expression position: a block gets braces.
struct Expr {
  Fragment fragment;
};

// As block contents: both kinds print unchanged.
struct Stmts {
  Fragment fragment;
};

// As a match-arm body: an expression gets a trailing comma, a block braces.
struct Match {
  Fragment fragment;
};

void emit_tokens(TokenStream& out, const Expr& x);
void emit_tokens(TokenStream& out, Expr&& x);
void emit_tokens(TokenStream& out, const Stmts& x);
void emit_tokens(TokenStream& out, Stmts&& x);
void emit_tokens(TokenStream& out, const Match& x);
void emit_tokens(TokenStream& out, Match&& x);

}  // namespace fragment
}  // namespace korvo
