//! Every struct and enum shape rustc can hand to a derive, each deriving
//! both traits. The crate passes when it builds with `-D warnings`: a shape
//! the derives cannot read shows up as a compile error at that item.
//!
//! Unions are left out on purpose: the derives refuse them with an error.
//! So are structs whose last field is a slice, which `Deserialize` refuses.

#![allow(dead_code)]

// rustfmt would rewrite the very layouts (trailing commas, parentheses,
// where-clause placement) that the corpus is here to exercise.
#[rustfmt::skip]
pub mod attributes;
#[rustfmt::skip]
pub mod enums;
#[rustfmt::skip]
pub mod generics;
#[rustfmt::skip]
pub mod korvo_keys;
#[rustfmt::skip]
pub mod macro_built;
#[rustfmt::skip]
pub mod structs;
#[rustfmt::skip]
pub mod types;
