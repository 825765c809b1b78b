// The depth bound of the recursive walks over parsed syntax.
#pragma once

#include <cstddef>

#include "platform/internal_error.h"
#include "platform/tokens.h"

namespace korvo {

// Well above what the parser lets through, so only a node built in code could
// reach it.
inline constexpr size_t kMaxVisitDepth = 8 * kMaxNestingDepth;

inline void check_visit_depth(size_t depth) {
  if (depth > kMaxVisitDepth) internal_error("syntax nested too deeply");
}

// One level of a walk that keeps its depth in a member.
class VisitDepthGuard {
 public:
  explicit VisitDepthGuard(size_t& depth) : depth_(depth) {
    check_visit_depth(depth_ + 1);
    ++depth_;
  }
  ~VisitDepthGuard() { --depth_; }
  VisitDepthGuard(const VisitDepthGuard&) = delete;
  VisitDepthGuard& operator=(const VisitDepthGuard&) = delete;

 private:
  size_t& depth_;
};

}  // namespace korvo
