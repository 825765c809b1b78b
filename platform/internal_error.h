// A broken invariant of the system itself. It ends the derive call: the
// bridge turns it into the panic message the compiler reports.
#pragma once

#include <stdexcept>
#include <string>

namespace korvo {

struct InternalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void internal_error(const std::string& message) {
  throw InternalError(message);
}

}  // namespace korvo
