//! Every struct and enum shape rustc can hand to a derive, each deriving
//! both traits. The crate passes when it builds with `-D warnings`: a shape
//! the derives cannot read shows up as a compile error at that item.
//!
//! Left out on purpose, because the derives refuse them with an error:
//! unions, structs whose last field is a slice (`Deserialize`), and enums
//! marked `field_identifier` or `variant_identifier` (`Serialize`).

#![allow(dead_code)]

// rustfmt would rewrite the very layouts (trailing commas, parentheses,
// where-clause placement) that the corpus is here to exercise.
#[rustfmt::skip]
pub mod attributes;
#[rustfmt::skip]
pub mod deep;
#[rustfmt::skip]
pub mod enums;
#[rustfmt::skip]
pub mod generics;
#[rustfmt::skip]
pub mod korvo_keys;
#[rustfmt::skip]
pub mod macro_built;
pub mod opaque;
#[rustfmt::skip]
pub mod structs;
#[rustfmt::skip]
pub mod types;

// Reached by `crate = "crate::reexports::korvo"`.
pub mod reexports {
    pub use ::korvo;
}
