/*
 * Chooses how the generated code of an enum finds its variant, and builds the pieces the tagged
 * styles share. The first variant marked untagged divides the list: those before it go to the body
 * of the container's tagging style, the rest become a fallback that runs when that body gives an
 * error. The shared helpers return tokens for the `VARIANTS` list, the `__Field` identifier and
 * the payload of a skipped field, and keep no state between calls.
 */
#include "src/de/enum_.h"

#include <algorithm>
#include <cstddef>

#include "platform/internal_error.h"
#include "platform/optional.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/de/enum_adjacently.h"
#include "src/de/enum_externally.h"
#include "src/de/enum_internally.h"
#include "src/de/enum_untagged.h"
#include "src/de/identifier.h"
#include "src/private.h"

namespace korvo::de::enum_ {
namespace {

using internals::Name;
using internals::Variant;
using internals::attr::TagType;

}  // namespace

Fragment deserialize(const Parameters& params, std::span<const Variant> variants,
                     const internals::attr::Container& container_attrs) {
  auto first_untagged = std::find_if(variants.begin(), variants.end(),
                                     [](const Variant& v) { return v.attrs.untagged(); });
  if (first_untagged == variants.end()) {
    return deserialize_homogeneous_enum(params, variants, container_attrs);
  }
  // Everything from the first untagged variant on takes the fallback road, so tagged variants have
  // to stand first. For A, B, C with only C untagged, split is 2: A and B are tried by tag, then C
  // without one. The tagged part is a prefix, so its `__field{i}` numbers equal positions in the
  // whole enum.
  const auto split = static_cast<size_t>(first_untagged - variants.begin());
  Fragment tagged = deserialize_homogeneous_enum(params, variants.first(split), container_attrs);
  // The closure keeps a `?` of the tagged body from returning out of
  // `deserialize`; any failure there falls through to the untagged variants.
  TokenStream tagged_attempt = quote<
      "if let _korvo::#private::Result::<_, __D::Error>::Ok(__ok) = (|| #tagged)() { "
      "return _korvo::#private::Ok(__ok); }">("private"_a = kPrivate,
                                              "tagged"_a = fragment::Expr{std::move(tagged)});
  return enum_untagged::deserialize(params, variants.subspan(split), container_attrs,
                                    std::move(tagged_attempt));
}

Fragment deserialize_homogeneous_enum(const Parameters& params, std::span<const Variant> variants,
                                      const internals::attr::Container& container_attrs) {
  const TagType& tag = container_attrs.tag();
  switch (tag.kind()) {
    case TagType::Kind::External:
      return enum_externally::deserialize(params, variants, container_attrs);
    case TagType::Kind::Internal:
      return enum_internally::deserialize(params, variants, container_attrs, tag.tag());
    case TagType::Kind::Adjacent:
      return enum_adjacently::deserialize(params, variants, container_attrs, tag.tag(),
                                          tag.content());
    case TagType::Kind::Untagged:
      return enum_untagged::deserialize(params, variants, container_attrs, nullopt);
  }
  internal_error("internal error: entered unreachable code");
}

std::pair<TokenStream, Fragment> prepare_enum_variant_enum(std::span<const Variant> variants) {
  Vec<identifier::FieldWithAliases> fields;
  Vec<Name> names;
  Optional<TokenStream> unmatched_arm;
  for (size_t i = 0; i < variants.size(); ++i) {
    const Variant& v = variants[i];
    // The index is not compacted: with the second of three variants skipped, the identifiers are
    // `__field0` and `__field2`. A body that matches on `__Field` must number and skip in the same
    // way.
    if (v.attrs.skip_deserializing()) continue;
    TokenTree field = field_i(i);
    // The first `other` variant supplies the arm for unmatched names; it is still listed under its
    // own names below.
    if (v.attrs.other() && !unmatched_arm) {
      unmatched_arm =
          quote<"_korvo::#private::Ok(__Field::#field)">("private"_a = kPrivate, "field"_a = field);
    }
    fields.push_back({std::move(field), &v.attrs.aliases()});
    names.insert(names.end(), v.attrs.aliases().begin(), v.attrs.aliases().end());
  }

  TokenStream variants_const =
      quote<"#[doc(hidden)] const VARIANTS: &'static [&'static str] = &[#(#name),*];">("name"_a =
                                                                                           names);
  Fragment variant_visitor =
      identifier::deserialize_generated(fields, false, true, nullopt, unmatched_arm);
  return {std::move(variants_const), std::move(variant_visitor)};
}

Optional<TokenStream> skipped_field_value(const Variant& variant,
                                          const internals::attr::Container& container_attrs) {
  if (variant.fields.empty()) return nullopt;
  return quote<"(#value)">(
      "value"_a = fragment::Expr{expr_is_missing(variant.fields.front(), container_attrs)});
}

}  // namespace korvo::de::enum_
