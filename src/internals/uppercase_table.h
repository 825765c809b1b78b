// The Unicode `Uppercase` property as sorted, disjoint, non-touching ranges,
// written by tools/gen_uppercase_table.py.
#pragma once

#include <cstddef>

namespace korvo::internals {

struct UppercaseRange {
  char32_t first;
  char32_t last;
};

extern const UppercaseRange kUppercase[];
extern const size_t kUppercaseCount;

}  // namespace korvo::internals
