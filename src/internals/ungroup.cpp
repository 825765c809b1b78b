/*
 * Steps inward through nested groups by pointer, so no type is copied.
 */
#include "src/internals/ungroup.h"

namespace korvo::internals {

const TypeSyntax& ungroup(const TypeSyntax& ty) {
  const TypeSyntax* t = &ty;
  while (const TypeGroup* g = t->as<TypeGroup>()) t = g->elem.get();
  return *t;
}

}  // namespace korvo::internals
