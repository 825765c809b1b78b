/*
 * Turns a message into a thrown InternalError, so calls never return.
 */
#include "platform/internal_error.h"

namespace korvo {

void internal_error(const std::string& message) {
  throw InternalError(message);
}

}  // namespace korvo
