//! Identifier enums can be deserialized only: Serialize refuses them as a
//! whole, after every other message.

use korvo_derive::Serialize;

#[derive(Serialize)]
#[korvo(field_identifier)]
pub enum Field {
    A,
    B,
}
//~ ERROR 7:1-11:2 field identifiers cannot be serialized

#[derive(Serialize)]
#[korvo(variant_identifier, rename_all = "snake_case")]
pub enum Variant {
    A,
    B,
}
//~ ERROR 15:1-19:2 variant identifiers cannot be serialized

#[derive(Serialize)]
#[korvo(field_identifier, bogus)]
pub enum Late {
    A(u8, u8),
    Other(String),
}
//~ ERROR 23:27-23:32 unknown korvo container attribute `bogus`
//~ ERROR 25:5-25:14 #[korvo(field_identifier)] may only contain unit variants
//~ ERROR 23:1-27:2 field identifiers cannot be serialized

// When the identifier keys are rejected the item is no identifier enum, so
// only their own messages appear.
#[derive(Serialize)]
#[korvo(field_identifier, variant_identifier)]
pub enum Neither {
    A,
}
//~ ERROR 35:9-35:25 #[korvo(field_identifier)] and #[korvo(variant_identifier)] cannot both be set
//~ ERROR 35:27-35:45 #[korvo(field_identifier)] and #[korvo(variant_identifier)] cannot both be set
