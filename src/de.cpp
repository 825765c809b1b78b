#include "src/de.h"

#include <string>

namespace korvo::de {

TokenTree field_i(size_t i) {
  return TokenTree::ident("__field" + std::to_string(i));
}

}  // namespace korvo::de
