/*
 * Turns a parsed item into generated code or a single error: the item is rewritten, modelled and
 * checked, and only a clean context lets `generate` run.
 */
#include "src/front.h"

#include <utility>

#include "platform/internal_error.h"
#include "platform/optional.h"
#include "src/internals/receiver.h"
#include "src/private.h"

namespace korvo::front {

using internals::Container;
using internals::Ctxt;

Result<TokenStream> expand(ItemSyntax& item, internals::Derive derive, Preconditions preconditions,
                           Generate generate) {
  // Has to come first, since the model built below borrows from `item`.
  internals::receiver::replace_receiver(item);
  return internals::with_ctxt([&](Ctxt& cx) -> Result<TokenStream> {
    Optional<Container> cont = Container::from_ast(cx, item, derive, private_::ident());
    if (!cont) {
      Optional<SpannedError> errors = std::move(cx).check();
      // Without a model there must be a recorded error to return; its absence is a broken
      // invariant.
      if (!errors) internal_error("internal error: a union left no error");
      return std::move(*errors);
    }
    preconditions(cx, *cont);
    if (Optional<SpannedError> errors = std::move(cx).check()) return std::move(*errors);
    return generate(*cont);
  });
}

Result<TokenStream> expand(ItemSyntax& item, internals::Derive derive, Generate generate) {
  return expand(
      item, derive, [](const Ctxt&, const Container&) {}, generate);
}

}  // namespace korvo::front
