#include "src/internals/ctxt.h"

#include <exception>

namespace korvo::internals {

void Ctxt::ensure_open() const {
  if (!errors_) internal_error("internal error: error recorded after the context was checked");
}

void Ctxt::parse_error(SpannedError error) const {
  ensure_open();
  errors_->push_back(std::move(error));
}

Optional<SpannedError> Ctxt::check() && {
  if (!errors_) internal_error("internal error: context checked twice");
  Vec<SpannedError> errors = std::move(*errors_);
  errors_.reset();
  if (errors.empty()) return nullopt;
  SpannedError combined = std::move(errors.front());
  for (size_t i = 1; i < errors.size(); ++i) combined.absorb(std::move(errors[i]));
  return combined;
}

void Ctxt::finish() const {
  if (std::uncaught_exceptions() > 0) return;
  if (errors_) internal_error("forgot to check for errors");
}

}  // namespace korvo::internals
