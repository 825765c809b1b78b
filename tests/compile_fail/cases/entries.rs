//! What a failing derive hands to rustc as a whole: every recorded message
//! in recording order, no impl beside them, and each derive on its own.

use korvo_derive::{Deserialize, Serialize};

// Unions are refused after their container keys are read; their fields are
// never read.
#[derive(Serialize)]
#[korvo(bogus)]
#[korvo(untagged)]
#[korvo(variant_identifier)]
pub union Union {
    #[korvo(also_bogus)]
    a: u8,
}
//~ ERROR 9:9-9:14 unknown korvo container attribute `bogus`
//~ ERROR 10:9-10:17 #[korvo(untagged)] can only be used on enums
//~ ERROR 12:5-12:10 #[korvo(variant_identifier)] can only be used on an enum
//~ ERROR 9:1-15:2 Korvo does not support derive for unions

#[derive(Deserialize)]
pub union PlainUnion {
    a: u8,
}
//~ ERROR 22:1-24:2 Korvo does not support derive for unions

// Recording order is not source order: container keys and the tagging
// decision (which looks at the variants) first, then each variant with its
// fields, then the untagged positions, then the checks.
#[derive(Serialize)]
#[korvo(tag = "type")]
pub enum Order {
    #[korvo(untagged)]
    First {
        #[korvo(rename = "type", bogus)]
        a: u8,
    },
    Second(u8, u8),
    Third {
        #[korvo(rename = "type")]
        b: u8,
    },
}
//~ ERROR 38:5-38:19 #[korvo(tag = "...")] cannot be used with tuple variants
//~ ERROR 35:34-35:39 unknown korvo field attribute `bogus`
//~ ERROR 34:5-34:10 all variants with the #[korvo(untagged)] attribute must be placed at the end of the enum
//~ ERROR 31:1-43:2 variant field name `type` conflicts with internal tag

// Three problems give three errors and no impl: the use below finds none.
#[derive(Serialize)]
#[korvo(rename_all = "Title Case", deny_unknown_fields, deny_unknown_fields)]
pub struct Three {
    #[korvo(skip_serializing_if)]
    a: u8,
}
//~ ERROR 51:22-51:34 unknown rename rule `rename_all = "Title Case"`, expected one of "lowercase", "UPPERCASE", "PascalCase", "camelCase", "snake_case", "SCREAMING_SNAKE_CASE", "kebab-case", "SCREAMING-KEBAB-CASE"
//~ ERROR 51:57-51:76 duplicate korvo attribute `deny_unknown_fields`
//~ ERROR 53:32-53:33 *

// The two derives of one item run apart: only Serialize counts the
// defaulted field as transparent too, and only Deserialize refuses a
// transparent struct whose every field has a default.
#[derive(Serialize, Deserialize)]
#[korvo(transparent)]
pub struct OnlySerialize {
    a: u8,
    #[korvo(default)]
    b: u16,
}
//~ ERROR 64:1-69:2 #[korvo(transparent)] requires struct to have at most one transparent field

#[derive(Serialize, Deserialize)]
#[korvo(transparent)]
pub struct OnlyDeserialize {
    #[korvo(default)]
    a: u8,
}
//~ ERROR 73:1-77:2 #[korvo(transparent)] requires at least one field that is neither skipped nor has a default

// Both derives record the same error at the same place; rustc shows it once.
#[derive(Serialize, Deserialize)]
#[korvo(bogus)]
pub struct Both;
//~ ERROR 82:9-82:14 unknown korvo container attribute `bogus`

fn needs_serialize<T: korvo::Serialize>() {}

pub fn uses() {
    needs_serialize::<Three>();
}
//~ ERROR 89:23-89:28 the trait bound `Three: Serialize` is not satisfied
