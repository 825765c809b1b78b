/*
 * Checks a parsed container for attribute combinations that can't work together. Each problem is
 * recorded in the shared Ctxt against a piece of the user's syntax; nothing is returned, so one
 * run can report several unrelated mistakes. The checks read the container independently of each
 * other, and most return early when the container isn't of the kind they concern. Only the
 * transparent check depends on which derive is running, and only it changes the container, by
 * marking the field it selects.
 */
#include "src/internals/check.h"

#include <string>

#include "platform/optional.h"
#include "platform/vec.h"
#include "src/internals/ungroup.h"

namespace korvo::internals::check {

namespace {

// A name as the user wrote it, `r#` included.
std::string as_written(const SyntaxToken& ident) {
  return ident.tree.to_string();
}

}  // namespace

// Every check runs, whatever the earlier ones reported, and the order of the calls is the order in
// which problems are recorded. `cont` is mutable only for the sake of check_transparent.
void check(const Ctxt& cx, Container& cont, Derive derive) {
  check_default_on_tuple(cx, cont);
  check_remote_generic(cx, cont);
  check_getter(cx, cont);
  check_flatten(cx, cont);
  check_identifier(cx, cont);
  check_variant_skip_attrs(cx, cont);
  check_internal_tag_field_name_conflict(cx, cont);
  check_adjacent_tag_conflict(cx, cont);
  check_transparent(cx, cont, derive);
  check_from_and_try_from(cx, cont);
}

// Tuple fields are filled in order, so once one has a default every later
// one needs one too.
void check_default_on_tuple(const Ctxt& cx, const Container& cont) {
  // A default on the container lifts the requirement from the single fields.
  if (!cont.attrs.default_().is_none()) return;
  const Data::Struct* s = cont.data.as_struct();
  if (s == nullptr || s->style != Style::Tuple) return;
  // Zero-based, and printed that way in the message. For `(A, #[korvo(default)] B, C)` it becomes
  // 1 at B, and C is then reported with "previous field 1".
  Optional<size_t> first_default;
  for (size_t i = 0; i < s->fields.size(); ++i) {
    const Field& field = s->fields[i];
    // A field skipped in deserializing neither needs a default nor counts as the first one that
    // has it.
    if (field.attrs.skip_deserializing()) continue;
    if (!first_default) {
      if (!field.attrs.default_().is_none()) first_default = i;
      continue;
    }
    if (field.attrs.default_().is_none())
      cx.error_spanned_by(field.ty, "field must have #[korvo(default)] because previous field " +
                                        std::to_string(*first_default) + " has #[korvo(default)]");
  }
}

void check_remote_generic(const Ctxt& cx, const Container& cont) {
  const PathSyntax* remote = cont.attrs.remote();
  // A container without generic parameters may keep arguments in the remote path, such as
  // `Foo<u8>`.
  if (remote == nullptr || cont.generics.params.empty()) return;
  // Only the last segment is examined, and the emptiness test must come first because back() needs
  // an element.
  if (remote->segments.empty() || !remote->segments.elements.back().has_arguments()) return;
  cx.error_spanned_by(*remote, "remove generic parameters from this path");
}

void check_getter(const Ctxt& cx, const Container& cont) {
  if (!cont.data.has_getter()) return;
  // The enum case is tested first, so an enum that also lacks `remote` gets one message, not two.
  if (cont.data.is_enum()) {
    cx.error_spanned_by(cont.syntax, "#[korvo(getter = \"...\")] is not allowed in an enum");
  } else if (cont.attrs.remote() == nullptr) {
    cx.error_spanned_by(cont.syntax,
                        "#[korvo(getter = \"...\")] can only be used in structs that have "
                        "#[korvo(remote = \"...\")]");
  }
}

void check_flatten(const Ctxt& cx, const Container& cont) {
  if (const Data::Struct* s = cont.data.as_struct()) {
    for (const Field& field : s->fields) check_flatten_field(cx, s->style, field);
    return;
  }
  // The container is either a struct or an enum, so once as_struct() has given null, as_enum() can
  // be dereferenced.
  for (const Variant& variant : cont.data.as_enum()->variants)
    for (const Field& field : variant.fields) check_flatten_field(cx, variant.style, field);
}

// The style is passed in because it belongs to the struct or variant that owns the field. A struct
// style passes without a message.
void check_flatten_field(const Ctxt& cx, Style style, const Field& field) {
  if (!field.attrs.flatten()) return;
  if (style == Style::Tuple) {
    cx.error_spanned_by(field.syntax, "#[korvo(flatten)] cannot be used on tuple structs");
  } else if (style == Style::Newtype) {
    cx.error_spanned_by(field.syntax, "#[korvo(flatten)] cannot be used on newtype structs");
  }
}

// The rows below are tried in order and the first that matches decides.
void check_identifier(const Ctxt& cx, const Container& cont) {
  const Data::Enum* e = cont.data.as_enum();
  if (e == nullptr) return;
  const attr::Identifier kind = cont.attrs.identifier();
  // Consulted only for enums that are no identifier; on a field identifier, `other` goes straight
  // to the unit and position tests.
  const bool untagged_enum = cont.attrs.tag().kind() == attr::TagType::Kind::Untagged;
  const size_t n = e->variants.size();
  for (size_t i = 0; i < n; ++i) {
    const Variant& variant = e->variants[i];
    const bool other = variant.attrs.other();
    const bool unit = variant.style == Style::Unit;
    // Since `other` is accepted only here, an enum can't have two of them: with `other` on both B
    // and C in `A, B, C`, B is reported and C passes.
    const bool last = i + 1 == n;
    std::string message;  // empty: nothing to say
    if (other) {
      if (kind == attr::Identifier::Variant) {
        message = "#[korvo(other)] may not be used on a variant identifier";
      } else if (kind == attr::Identifier::None && untagged_enum) {
        message = "#[korvo(other)] cannot appear on untagged enum";
      } else if (unit) {
        if (!last) message = "#[korvo(other)] must be on the last variant";
      } else {
        message = "#[korvo(other)] must be on a unit variant";
      }
    } else if (kind == attr::Identifier::None || unit) {
      // Nothing to say.
    } else if (kind == attr::Identifier::Field && variant.style == Style::Newtype) {
      // The catch-all newtype variant of a field identifier.
      if (!last) message = "`" + as_written(variant.ident) + "` must be the last variant";
    } else if (kind == attr::Identifier::Field) {
      // Reached by tuple and struct variants alone, since unit and newtype variants were handled
      // by the branches above.
      message = "#[korvo(field_identifier)] may only contain unit variants";
    } else {
      message = "#[korvo(variant_identifier)] may only contain unit variants";
    }
    // At most one message per variant, but the loop goes on, so several variants can be reported.
    if (!message.empty()) cx.error_spanned_by(variant.syntax, message);
  }
}

void check_variant_skip_attrs(const Ctxt& cx, const Container& cont) {
  const Data::Enum* e = cont.data.as_enum();
  if (e == nullptr) return;
  for (const Variant& variant : e->variants) {
    const std::string prefix = "variant `" + as_written(variant.ident) + "` cannot have both ";
    // A `with` on the variant fills both function slots, so this block and the deserialize block
    // below can both apply to one variant.
    if (variant.attrs.serialize_with()) {
      if (variant.attrs.skip_serializing())
        cx.error_spanned_by(variant.syntax, prefix +
                                                "#[korvo(serialize_with)] and "
                                                "#[korvo(skip_serializing)]");
      // The two tests are separate, so a field with both attributes yields two messages. Both
      // point at the variant, which is why the text has to name the field.
      for (const Field& field : variant.fields) {
        const std::string member = member_message(field.member);
        if (field.attrs.skip_serializing())
          cx.error_spanned_by(variant.syntax, prefix + "#[korvo(serialize_with)] and a field " +
                                                  member +
                                                  " marked with #[korvo(skip_serializing)]");
        if (field.attrs.skip_serializing_if())
          cx.error_spanned_by(variant.syntax, prefix + "#[korvo(serialize_with)] and a field " +
                                                  member +
                                                  " marked with #[korvo(skip_serializing_if)]");
      }
    }
    if (variant.attrs.deserialize_with()) {
      if (variant.attrs.skip_deserializing())
        cx.error_spanned_by(variant.syntax, prefix +
                                                "#[korvo(deserialize_with)] and "
                                                "#[korvo(skip_deserializing)]");
      // Only one test per field here, as `skip_serializing_if` concerns writing alone.
      for (const Field& field : variant.fields) {
        if (field.attrs.skip_deserializing())
          cx.error_spanned_by(variant.syntax, prefix + "#[korvo(deserialize_with)] and a field " +
                                                  member_message(field.member) +
                                                  " marked with #[korvo(skip_deserializing)]");
      }
    }
  }
}

// The tag shares the map with the fields of struct variants; untagged
// variants are written without it.
void check_internal_tag_field_name_conflict(const Ctxt& cx, const Container& cont) {
  const Data::Enum* e = cont.data.as_enum();
  if (e == nullptr || cont.attrs.tag().kind() != attr::TagType::Kind::Internal) return;
  const std::string& tag = cont.attrs.tag().tag();
  for (const Variant& variant : e->variants) {
    if (variant.style != Style::Struct || variant.attrs.untagged()) continue;
    for (const Field& field : variant.fields) {
      // A side counts only if neither the field nor its variant skips it. A field skipped on both
      // sides may therefore share the tag's name.
      const bool serialized = !field.attrs.skip_serializing() && !variant.attrs.skip_serializing();
      const bool deserialized =
          !field.attrs.skip_deserializing() && !variant.attrs.skip_deserializing();
      // Writing uses a single name, while reading accepts every alias, so the two sides are
      // compared differently. With tag "type", a field named `kind` still conflicts when it is
      // deserialized and has the alias "type".
      bool conflict = serialized && field.attrs.name().serialize_name().value == tag;
      if (!conflict && deserialized) {
        for (const Name& alias : field.attrs.aliases()) {
          if (alias.value == tag) {
            conflict = true;
            break;
          }
        }
      }
      if (conflict) {
        cx.error_spanned_by(cont.syntax,
                            "variant field name `" + tag + "` conflicts with internal tag");
        // The message names only the tag and points at the whole container, so further conflicts
        // would repeat the same text.
        return;
      }
    }
  }
}

void check_adjacent_tag_conflict(const Ctxt& cx, const Container& cont) {
  const attr::TagType& tag = cont.attrs.tag();
  // The kind is tested first, so that the tag and content are compared only for an adjacently
  // tagged enum. Using "t" for both is the conflict.
  if (tag.kind() != attr::TagType::Kind::Adjacent || tag.tag() != tag.content()) return;
  cx.error_spanned_by(
      cont.syntax, "enum tags `" + tag.tag() + "` for type and content conflict with each other");
}

void check_transparent(const Ctxt& cx, Container& cont, Derive derive) {
  if (!cont.attrs.transparent()) return;
  // These three tests don't return, so a container that combines `transparent` with several
  // conversions gets a message for each.
  if (cont.attrs.type_from())
    cx.error_spanned_by(cont.syntax,
                        "#[korvo(transparent)] is not allowed with #[korvo(from = \"...\")]");
  if (cont.attrs.type_try_from())
    cx.error_spanned_by(cont.syntax,
                        "#[korvo(transparent)] is not allowed with #[korvo(try_from = \"...\")]");
  if (cont.attrs.type_into())
    cx.error_spanned_by(cont.syntax,
                        "#[korvo(transparent)] is not allowed with #[korvo(into = \"...\")]");

  // The two returns below are needed: an enum has no struct data to go through, and a unit struct
  // would otherwise also be told that it lacks a field.
  Data::Struct* s = cont.data.as_struct();
  if (s == nullptr) {
    cx.error_spanned_by(cont.syntax, "#[korvo(transparent)] is not allowed on an enum");
    return;
  }
  if (s->style == Style::Unit) {
    cx.error_spanned_by(cont.syntax, "#[korvo(transparent)] is not allowed on a unit struct");
    return;
  }

  // Points into `s->fields`, which isn't resized here, so it stays valid until the mark is set.
  // Marking waits for the end of the loop, so that nothing is marked when a second candidate turns
  // up.
  Field* transparent_field = nullptr;
  for (Field& field : s->fields) {
    // The candidates depend on the derive. With a plain field `a` and a field `b` marked
    // `#[korvo(default)]`, Deserialize selects `a`, whereas Serialize counts both and reports an
    // error.
    if (!allow_transparent(field, derive)) continue;
    if (transparent_field != nullptr) {
      cx.error_spanned_by(cont.syntax,
                          "#[korvo(transparent)] requires struct to have at most one transparent "
                          "field");
      return;
    }
    transparent_field = &field;
  }
  if (transparent_field != nullptr) {
    transparent_field->attrs.mark_transparent();
  } else if (derive == Derive::Serialize) {
    cx.error_spanned_by(cont.syntax,
                        "#[korvo(transparent)] requires at least one field that is not skipped");
  } else {
    cx.error_spanned_by(cont.syntax,
                        "#[korvo(transparent)] requires at least one field that is neither "
                        "skipped nor has a default");
  }
}

void check_from_and_try_from(const Ctxt& cx, const Container& cont) {
  if (cont.attrs.type_from() && cont.attrs.type_try_from())
    cx.error_spanned_by(cont.syntax,
                        "#[korvo(from = \"...\")] and #[korvo(try_from = \"...\")] conflict with "
                        "each other");
}

// Decides whether a field can be the one that stands for the whole struct. `PhantomData` is ruled
// out first, for both derives, because it carries no data.
bool allow_transparent(const Field& field, Derive derive) {
  // Invisible groups are removed first, or a grouped path type would not be seen as a path. Only
  // the last segment is compared, so `std::marker::PhantomData<T>` matches as well as the short
  // form.
  if (const PathTypeSyntax* path = ungroup(field.ty).as<PathTypeSyntax>()) {
    const auto& segments = path->path.segments.elements;
    if (!segments.empty() && segments.back().ident.is_keyword("PhantomData")) return false;
  }
  if (derive == Derive::Serialize) return !field.attrs.skip_serializing();
  // A field with a default can be filled without input, so it doesn't compete with the field that
  // takes the value.
  return !field.attrs.skip_deserializing() && field.attrs.default_().is_none();
}

// Gives "`x`" for a named field and "#0" for the first unnamed one. A member without an identifier
// must be unnamed, which is what allows the dereference.
std::string member_message(const MemberSyntax& member) {
  if (const SyntaxToken* ident = member.ident()) return "`" + as_written(*ident) + "`";
  return "#" + std::to_string(member.unnamed()->index);
}

}  // namespace korvo::internals::check
