//! Field attributes: unknown and repeated keys, values, and borrowing.

use korvo_derive::Serialize;
use std::borrow::Cow;

// Keys of containers are unknown on fields; the unknown key ends its
// attribute, so the second `skip` is never read.
#[derive(Serialize)]
pub struct UnknownField {
    #[korvo(rename = "x", tag = "t", skip, skip)]
    #[korvo(skip)]
    a: u8,
}
//~ ERROR 10:27-10:30 unknown korvo field attribute `tag`

// Repeats are reported at the later key, naming the slot it filled again.
// Aliases may repeat.
#[derive(Serialize)]
pub struct FieldRepeats {
    #[korvo(skip, skip_serializing)]
    a: u8,
    #[korvo(default, default = "f")]
    b: u8,
    #[korvo(with = "m", serialize_with = "n")]
    c: u8,
    #[korvo(rename(serialize = "x", serialize = "y"))]
    d: u8,
    #[korvo(alias = "e", alias = "e", rename(deserialize = "f", deserialize = "g"))]
    e: u8,
}
//~ ERROR 20:19-20:35 duplicate korvo attribute `skip_serializing`
//~ ERROR 22:22-22:29 duplicate korvo attribute `default`
//~ ERROR 24:25-24:39 duplicate korvo attribute `serialize_with`
//~ ERROR 26:37-26:46 duplicate korvo attribute `rename`

// Values: no string at the value, unparsable text at the literal.
#[derive(Serialize)]
pub struct FieldValues {
    #[korvo(skip_serializing_if = 5)]
    a: u8,
    #[korvo(serialize_with = "a b", alias = b"x")]
    b: u8,
    #[korvo(rename(serialize = "a", deserialize = 1))]
    c: u8,
    #[korvo(bound(serialize = "T Clone"))]
    d: u8,
    #[korvo(default = "a::")]
    e: u8,
}
//~ ERROR 39:35-39:36 expected korvo skip_serializing_if attribute to be a string: `skip_serializing_if = "..."`
//~ ERROR 41:30-41:35 failed to parse path: "a b"
//~ ERROR 41:45-41:49 expected korvo alias attribute to be a string: `alias = "..."`
//~ ERROR 43:51-43:52 expected korvo rename attribute to be a string: `deserialize = "..."`
//~ ERROR 45:31-45:40 *
//~ ERROR 47:23-47:28 failed to parse path: "a::"

// Borrowing: whole-field messages for lifetimes the type lacks, literal
// messages for the list itself. Raw names are shown without `r#`.
#[derive(Serialize)]
pub struct Borrowing<'a, 'b> {
    #[korvo(borrow)]
    s: String,
    #[korvo(borrow = "'b")]
    x: &'a str,
    #[korvo(borrow = "'a + 'a")]
    y: &'a str,
    #[korvo(borrow = "")]
    z: &'b str,
    #[korvo(borrow = "a")]
    w: Cow<'a, str>,
    #[korvo(borrow = "'a + 'c + 'd")]
    v: (&'a str, &'b str),
    #[korvo(borrow)]
    r#type: u8,
}
//~ ERROR 61:5-62:14 field `s` has no lifetimes to borrow
//~ ERROR 63:5-64:15 field `x` does not have lifetime 'b
//~ ERROR 65:22-65:31 duplicate borrowed lifetime `'a`
//~ ERROR 67:22-67:24 at least one lifetime must be borrowed
//~ ERROR 69:22-69:25 failed to parse borrowed lifetimes: "a"
//~ ERROR 71:5-72:26 field `v` does not have lifetime 'c
//~ ERROR 71:5-72:26 field `v` does not have lifetime 'd
//~ ERROR 73:5-74:15 field `type` has no lifetimes to borrow

// A positional field is named by its index.
#[derive(Serialize)]
pub struct BorrowTuple(u8, #[korvo(borrow)] String);
//~ ERROR 87:28-87:51 field `1` has no lifetimes to borrow

// A newtype variant's `borrow` applies to its field: a `borrow` on the field
// as well repeats it, and the field must have the lifetimes.
#[derive(Serialize)]
pub enum VariantBorrow<'a> {
    #[korvo(borrow)]
    A(#[korvo(borrow)] &'a str),
    #[korvo(borrow)]
    B(u8),
    #[korvo(borrow = "'b")]
    C(&'a str),
}
//~ ERROR 95:15-95:21 duplicate korvo attribute `borrow`
//~ ERROR 97:7-97:9 field `0` has no lifetimes to borrow
//~ ERROR 99:7-99:14 field `0` does not have lifetime 'b
