/*
 * Wraps generated code in a constant whose block first binds _korvo, either to the given path or
 * to the korvo crate.
 */
#include "src/dummy.h"

#include <utility>

#include "platform/template.h"

namespace korvo::dummy {

TokenStream wrap_in_const(const PathSyntax* custom_korvo_path, TokenStream code) {
  TokenStream import;
  if (custom_korvo_path) {
    import = quote<"use #path as _korvo;">("path"_a = *custom_korvo_path);
  } else {
    import = quote<
        "#[allow(unused_extern_crates, clippy::useless_attribute)] extern crate korvo as "
         "_korvo;">();
  }
  // Rust allows any number of constants named _ in one module, so several expansions can stand
  // side by side.
  return quote<
      "#[doc(hidden)] "
      "#[allow(non_upper_case_globals, unused_attributes, unused_qualifications, "
      "clippy::absolute_paths,)] "
      "const _: () = { #import _korvo::__require_korvo_not_korvo_core!(); #code };">(
      "import"_a = std::move(import), "code"_a = std::move(code));
}

}  // namespace korvo::dummy
