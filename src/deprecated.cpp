#include "src/deprecated.h"

#include "platform/meta.h"
#include "platform/template.h"

namespace korvo::deprecated {
namespace {

bool allow_lists_deprecated(const AttributeSyntax& attr) {
  bool found = false;
  // Only the item paths are read: an item with a value or a list of its own
  // ends the walk with a syntax error, which is no concern here.
  (void)parse_nested_items(attr, [&](MetaItemCursor& meta) -> Optional<SpannedError> {
    if (meta.path().is_ident("deprecated")) found = true;
    return nullopt;
  });
  return found;
}

}  // namespace

bool contains_deprecated(const Vec<AttributeSyntax>& attributes) {
  for (const AttributeSyntax& attr : attributes) {
    if (attr.path.is_ident("deprecated")) return true;
    if (attr.list() && attr.path.is_ident("allow") && allow_lists_deprecated(attr)) return true;
  }
  return false;
}

bool should_allow_deprecated(const ItemSyntax& item) {
  if (contains_deprecated(item.attrs)) return true;
  if (const auto* e = get_if<ItemSyntax::Enum>(&item.data)) {
    for (const VariantSyntax& variant : e->variants.elements) {
      if (contains_deprecated(variant.attrs)) return true;
    }
  }
  return false;
}

Optional<TokenStream> allow_deprecated(const ItemSyntax& item) {
  if (!should_allow_deprecated(item)) return nullopt;
  return quote<"#[allow(deprecated)]">();
}

}  // namespace korvo::deprecated
