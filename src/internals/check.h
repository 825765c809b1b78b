// The checks that only the finished input model can make: keys of different
// levels that contradict each other, keys that do not fit the item's shape,
// and names that collide. They run after the rename rules, so every name
// compared is final. Problems are recorded; no check stops another.
#pragma once

#include <string>

#include "platform/syntax.h"
#include "src/internals/ast.h"
#include "src/internals/ctxt.h"

namespace korvo::internals::check {

// All of the checks below, in this order. Marks the transparent field.
void check(const Ctxt& cx, Container& cont, Derive derive);

void check_default_on_tuple(const Ctxt& cx, const Container& cont);
void check_remote_generic(const Ctxt& cx, const Container& cont);
void check_getter(const Ctxt& cx, const Container& cont);
void check_flatten(const Ctxt& cx, const Container& cont);
void check_flatten_field(const Ctxt& cx, Style style, const Field& field);
void check_identifier(const Ctxt& cx, const Container& cont);
void check_variant_skip_attrs(const Ctxt& cx, const Container& cont);
void check_internal_tag_field_name_conflict(const Ctxt& cx, const Container& cont);
void check_adjacent_tag_conflict(const Ctxt& cx, const Container& cont);
void check_transparent(const Ctxt& cx, Container& cont, Derive derive);
void check_from_and_try_from(const Ctxt& cx, const Container& cont);

// Whether `field` can be the one a transparent container stands for.
bool allow_transparent(const Field& field, Derive derive);

// A field as the variant messages name it: "`name`" (as written), or "#0".
std::string member_message(const MemberSyntax& member);

}  // namespace korvo::internals::check
