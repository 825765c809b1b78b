// Statements that make every field and variant of a remote derive's local
// copy count as used. The generated code works on the remote type and never
// touches the copy, which would otherwise draw dead-code warnings.
#pragma once

#include "platform/tokens.h"
#include "platform/vec.h"

namespace korvo::internals {
struct Container;
struct Field;
struct Variant;
}  // namespace korvo::internals

namespace korvo::pretend {

// The fields part, then the variants part.
TokenStream pretend_used(const internals::Container& container, bool is_packed);

// Matches on an absent reference that bind every field. Nothing for a unit
// struct; enums use the enum form whatever `is_packed` says.
TokenStream pretend_fields_used(const internals::Container& container, bool is_packed);
// One statement per variant that constructs it; nothing for a struct.
TokenStream pretend_variants_used(const internals::Container& container);

TokenStream pretend_fields_used_struct(const internals::Container& container,
                                       const Vec<internals::Field>& fields);
// Fields of a packed struct are matched with `_` and reached only through
// `addr_of!`, since borrowing them is not allowed.
TokenStream pretend_fields_used_struct_packed(const internals::Container& container,
                                              const Vec<internals::Field>& fields);
TokenStream pretend_fields_used_enum(const internals::Container& container,
                                     const Vec<internals::Variant>& variants);

}  // namespace korvo::pretend
