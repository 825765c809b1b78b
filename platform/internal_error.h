// A broken invariant of the system itself. It ends the derive call: the
// bridge turns it into the panic message the compiler reports.
#pragma once

#include <stdexcept>
#include <string>

namespace korvo {

struct InternalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws InternalError. Defined apart from its callers so that they need no
// exception support: the build compiles most of the core without it, and the
// error passes through those frames to the bridge, skipping their
// destructors. The derive call ends there, leaving what it held unfreed.
[[noreturn]] void internal_error(const std::string& message);

}  // namespace korvo
