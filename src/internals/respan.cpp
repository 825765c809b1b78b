#include "src/internals/respan.h"

#include <utility>

#include "platform/vec.h"

namespace korvo::internals::respan {
namespace {

// Groups are rebuilt bottom-up with an explicit stack, so that no input
// depth can exhaust the call stack.
struct Pending {
  // Points into the caller's tokens, which must stay alive and unchanged during the loop.
  const TokenStream* source;
  size_t next;
  Delimiter delimiter;
  TokenStream built;
};

TokenStream respan_iterative(const TokenStream& stream, Span span) {
  Vec<Pending> stack;
  stack.push_back({&stream, 0, Delimiter::None, {}});
  stack.back().built.reserve(stream.size());
  for (;;) {
    Pending& top = stack.back();
    if (top.next == top.source->size()) {
      if (stack.size() == 1) return std::move(top.built);
      TokenTree group = TokenTree::group(top.delimiter, std::move(top.built), span);
      stack.pop_back();
      stack.back().built.push(std::move(group));
      continue;
    }
    const TokenTree& tree = (*top.source)[top.next++];
    if (tree.is_group()) {
      const TokenStream& inner = tree.stream();
      Delimiter d = tree.delimiter();
      stack.push_back({&inner, 0, d, {}});
      stack.back().built.reserve(inner.size());
      continue;
    }
    TokenTree copy = tree;
    copy.set_span(span);
    top.built.push(std::move(copy));
  }
}

}  // namespace

TokenStream respan(const TokenStream& stream, Span span) {
  return respan_iterative(stream, span);
}

TokenTree respan_token(const TokenTree& tree, Span span) {
  if (!tree.is_group()) {
    TokenTree copy = tree;
    copy.set_span(span);
    return copy;
  }
  return TokenTree::group(tree.delimiter(), respan_iterative(tree.stream(), span), span);
}

}  // namespace korvo::internals::respan
