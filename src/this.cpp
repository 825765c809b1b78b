/*
 * Builds the path that names the implemented type: the item's own identifier, or an edited copy of
 * the remote path when there is one. The Container overloads pass the identifier and remote() on
 * to the two-argument ones, which differ only in how they treat the `::` before generic arguments.
 */
#include "src/this.h"

#include <utility>

#include "src/internals/ast.h"

namespace korvo::this_ {
namespace {

PathSyntax single_segment(const SyntaxToken& ident) {
  PathSyntax path;
  PathSegment segment;
  segment.ident = ident;
  path.segments.elements.push_back(std::move(segment));
  return path;
}

}  // namespace

PathSyntax this_type(const SyntaxToken& ident, const PathSyntax* remote) {
  if (!remote) return single_segment(ident);
  PathSyntax path = *remote;
  for (PathSegment& segment : path.segments.elements) {
    if (AngleBracketedArgs* args = segment.angle()) args->colon2.reset();
  }
  return path;
}

PathSyntax this_value(const SyntaxToken& ident, const PathSyntax* remote) {
  if (!remote) return single_segment(ident);
  PathSyntax path = *remote;
  for (PathSegment& segment : path.segments.elements) {
    AngleBracketedArgs* args = segment.angle();
    // A `::` that is already written is left alone and keeps its own span.
    if (args && !args->colon2) args->colon2 = OpToken::make("::", args->lt.span());
  }
  return path;
}

PathSyntax this_type(const internals::Container& container) {
  return this_type(container.ident, container.attrs.remote());
}

PathSyntax this_value(const internals::Container& container) {
  return this_value(container.ident, container.attrs.remote());
}

}  // namespace korvo::this_
