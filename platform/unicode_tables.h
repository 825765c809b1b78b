// Range tables written by tools/gen_unicode_tables.py.
#pragma once

#include <cstddef>

namespace korvo::unicode_tables {

// An inclusive range of code points; each table is sorted and its ranges
// neither overlap nor touch.
struct CodeRange {
  char32_t first;
  char32_t last;
};

extern const CodeRange kXidStart[];
extern const size_t kXidStartCount;
extern const CodeRange kXidContinue[];
extern const size_t kXidContinueCount;
extern const CodeRange kGraphemeExtend[];
extern const size_t kGraphemeExtendCount;
extern const CodeRange kNonPrintable[];
extern const size_t kNonPrintableCount;
extern const CodeRange kPatternWhiteSpace[];
extern const size_t kPatternWhiteSpaceCount;

}  // namespace korvo::unicode_tables
