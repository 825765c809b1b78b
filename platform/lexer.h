// Rust source text to token trees, as the compiler's tokenizer would make
// them. Used for templates, for the contents of string literals that hold
// syntax, and by tests, fuzzers and benchmarks that have no compiler.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/tokens.h"
#include "platform/vec.h"

namespace korvo {

// Hands out spans that remember byte ranges of a source text.
class SourceMap {
 public:
  // Ids 1, 2, ... in order of the calls.
  Span add(uint32_t begin, uint32_t end);
  // The range given to `add`; {0, 0} for the call site or an unknown span.
  std::pair<uint32_t, uint32_t> range(Span s) const;
  size_t size() const { return ranges_.size(); }
  void reserve(size_t n) { ranges_.reserve(n); }

 private:
  Vec<std::pair<uint32_t, uint32_t>> ranges_;
};

// A literal token holds its source text, suffix included, with CR LF read
// as LF as the compiler does. Doc comments become `#[doc = "..."]` and
// `#![doc = "..."]`. The rules are those of the 2021 edition.
//
// Every token, and the error if there is one, at `span` (as for the text of
// a string literal).
Result<TokenStream> lex(std::string_view source, Span span);
// Each token at a span of its own byte range. A group spans from its opening
// to its closing delimiter; `span_open` and `span_close` are the delimiters.
// A doc comment's tokens all span the comment. An error spans the offending
// bytes.
Result<TokenStream> lex(std::string_view source, SourceMap& map);

}  // namespace korvo
