//! Container keys that do not fit the item, and the tagging and identifier
//! decisions that combine several keys.

use korvo_derive::Serialize;

// A shape error placed after the value was read spans the key and its value.
#[derive(Serialize)]
#[korvo(rename_all_fields = "camelCase")]
#[korvo(tag = "t")]
pub struct TupleShaped(u8);
//~ ERROR 8:9-8:40 #[korvo(rename_all_fields)] can only be used on enums
//~ ERROR 9:9-9:18 #[korvo(tag = "...")] can only be used on enums and structs with named fields

#[derive(Serialize)]
#[korvo(untagged)]
#[korvo(content = "c")]
#[korvo(default = "make")]
pub struct UnitShaped;
//~ ERROR 15:9-15:17 #[korvo(untagged)] can only be used on enums
//~ ERROR 16:9-16:22 #[korvo(content = "...")] can only be used on enums
//~ ERROR 17:9-17:25 #[korvo(default = "...")] can only be used on structs that have fields

// A bare `default` on a unit struct is placed at the empty field list, which
// has no tokens: the error falls back to the derive's call site.
#[derive(Serialize)]
#[korvo(default)]
pub struct NoFields;
//~ ERROR 25:10-25:19 #[korvo(default)] can only be used on structs that have fields

#[derive(Serialize)]
#[korvo(default)]
#[korvo(default = "make")]
pub enum DefaultEnum {
    A,
}
//~ ERROR 31:9-31:16 #[korvo(default)] can only be used on structs
//~ ERROR 32:9-32:25 #[korvo(default = "...")] can only be used on structs

// Only the first parenthesized variant whose field count is not one, written
// with its attributes; `C()` is not looked at.
#[derive(Serialize)]
#[korvo(tag = "t")]
pub enum TupleVariants {
    A(u8),
    /// Two fields.
    #[doc(alias = "bee")]
    B(u8, u8),
    C(),
}
//~ ERROR 45:5-47:14 #[korvo(tag = "...")] cannot be used with tuple variants

#[derive(Serialize)]
#[korvo(content = "c")]
pub enum ContentAlone {}
//~ ERROR 53:9-53:16 #[korvo(tag = "...", content = "...")] must be used together

// Conflicting tagging keys: one message per key involved, in the order
// untagged, tag, content; a repeated key is placed at its first occurrence.
#[derive(Serialize)]
#[korvo(untagged, untagged, tag = "t")]
pub enum UntaggedInternal {}
//~ ERROR 60:19-60:27 duplicate korvo attribute `untagged`
//~ ERROR 60:9-60:17 enum cannot be both untagged and internally tagged
//~ ERROR 60:29-60:32 enum cannot be both untagged and internally tagged

#[derive(Serialize)]
#[korvo(content = "c")]
#[korvo(untagged)]
pub enum UntaggedContent {}
//~ ERROR 68:9-68:17 untagged enum cannot have #[korvo(content = "...")]
//~ ERROR 67:9-67:16 untagged enum cannot have #[korvo(content = "...")]

#[derive(Serialize)]
#[korvo(untagged, tag = "t", content = "c")]
pub enum UntaggedAdjacent {}
//~ ERROR 74:9-74:17 untagged enum cannot have #[korvo(tag = "...", content = "...")]
//~ ERROR 74:19-74:22 untagged enum cannot have #[korvo(tag = "...", content = "...")]
//~ ERROR 74:30-74:37 untagged enum cannot have #[korvo(tag = "...", content = "...")]

// Key messages first, then the tagging decision, then the identifier one.
#[derive(Serialize)]
#[korvo(variant_identifier, field_identifier, content = "c", bogus)]
pub enum DecisionOrder {}
//~ ERROR 82:62-82:67 unknown korvo container attribute `bogus`
//~ ERROR 82:47-82:54 #[korvo(tag = "...", content = "...")] must be used together
//~ ERROR 82:29-82:45 #[korvo(field_identifier)] and #[korvo(variant_identifier)] cannot both be set
//~ ERROR 82:9-82:27 #[korvo(field_identifier)] and #[korvo(variant_identifier)] cannot both be set

// Identifier keys on a struct are placed at its `struct` keyword.
#[derive(Serialize)]
#[korvo(field_identifier)]
pub struct FieldIdentifierStruct {
    a: u8,
}
//~ ERROR 92:5-92:11 #[korvo(field_identifier)] can only be used on an enum

#[derive(Serialize)]
#[korvo(variant_identifier)]
pub(crate) struct VariantIdentifierStruct;
//~ ERROR 99:12-99:18 #[korvo(variant_identifier)] can only be used on an enum
