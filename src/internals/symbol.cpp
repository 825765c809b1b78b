/*
 * Tests a path for being one bare word: `rename` can match, while `::rename`, `a::rename` and
 * `rename<T>` cannot.
 */
#include "src/internals/symbol.h"

#include "platform/syntax.h"

namespace korvo::internals {

bool Symbol::matches(const PathSyntax& path) const {
  if (path.leading_colon || path.segments.size() != 1) return false;
  const PathSegment& segment = path.segments.elements.front();
  return !segment.has_arguments() && segment.ident.is_keyword(text_);
}

}  // namespace korvo::internals
