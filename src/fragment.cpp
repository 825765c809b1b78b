/*
 * Appends a fragment to a token stream in the form its wrapper asks for. Each wrapper has a
 * copying and a moving overload, and the two must produce the same tokens.
 */
#include "src/fragment.h"

namespace korvo::fragment {
namespace {

void emit_braced(TokenStream& out, TokenStream tokens) {
  out.push(TokenTree::group(Delimiter::Brace, std::move(tokens)));
}

}  // namespace

void emit_tokens(TokenStream& out, const Expr& x) {
  if (x.fragment.is_block()) {
    emit_braced(out, x.fragment.tokens);
  } else {
    out.append(x.fragment.tokens);
  }
}

void emit_tokens(TokenStream& out, Expr&& x) {
  if (x.fragment.is_block()) {
    emit_braced(out, std::move(x.fragment.tokens));
  } else {
    out.append(std::move(x.fragment.tokens));
  }
}

void emit_tokens(TokenStream& out, const Stmts& x) {
  // No braces are added, so variables declared by a block stay visible to the statements that
  // follow.
  out.append(x.fragment.tokens);
}

void emit_tokens(TokenStream& out, Stmts&& x) {
  out.append(std::move(x.fragment.tokens));
}

void emit_tokens(TokenStream& out, const Match& x) {
  if (x.fragment.is_block()) {
    emit_braced(out, x.fragment.tokens);
  } else {
    out.append(x.fragment.tokens);
    // Rust needs the comma between an expression arm and the next one, while a braced arm can do
    // without it.
    out.push(TokenTree::punct(','));
  }
}

void emit_tokens(TokenStream& out, Match&& x) {
  if (x.fragment.is_block()) {
    emit_braced(out, std::move(x.fragment.tokens));
  } else {
    out.append(std::move(x.fragment.tokens));
    out.push(TokenTree::punct(','));
  }
}

}  // namespace korvo::fragment
