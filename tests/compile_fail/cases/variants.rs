//! Variant attributes: unknown and repeated keys, rule words, `borrow` on
//! variants that are no newtype, untagged variants before tagged ones.

use korvo_derive::Serialize;

// An unknown key ends its attribute; the variant's next attribute is read.
// Container keys are unknown here.
#[derive(Serialize)]
pub enum UnknownKeys {
    #[korvo(foo::bar, skip, skip)]
    #[korvo(bogus)]
    A,
    #[korvo(rename_all_fields = "camelCase")]
    B,
}
//~ ERROR 10:13-10:21 unknown korvo variant attribute `foo::bar`
//~ ERROR 11:13-11:18 unknown korvo variant attribute `bogus`
//~ ERROR 13:13-13:30 unknown korvo variant attribute `rename_all_fields`

// Repeats are reported at the later key, naming the slot it filled again:
// `skip` fills both skip slots, `with` both function slots. Deserialize
// names given twice are aliases, not repeats.
#[derive(Serialize)]
pub enum Repeats {
    #[korvo(rename = "a", rename = "b")]
    A,
    #[korvo(rename(deserialize = "a"), rename(deserialize = "b"))]
    B,
    #[korvo(skip, skip_deserializing)]
    C,
    #[korvo(with = "m", deserialize_with = "n")]
    D(u8),
    #[korvo(serialize_with = "n", with = "m")]
    E(u8),
}
//~ ERROR 25:27-25:33 duplicate korvo attribute `rename`
//~ ERROR 29:19-29:37 duplicate korvo attribute `skip_deserializing`
//~ ERROR 31:25-31:41 duplicate korvo attribute `deserialize_with`
//~ ERROR 33:35-33:39 duplicate korvo attribute `serialize_with`

// A bad word given once counts once; in the pair form each side counts.
#[derive(Serialize)]
pub enum VariantRules {
    #[korvo(rename_all = "bad")]
    A { a: u8 },
    #[korvo(rename_all(serialize = "bad", deserialize = "worse"))]
    B { b: u8 },
}
//~ ERROR 44:26-44:31 unknown rename rule `rename_all = "bad"`, expected one of "lowercase", "UPPERCASE", "PascalCase", "camelCase", "snake_case", "SCREAMING_SNAKE_CASE", "kebab-case", "SCREAMING-KEBAB-CASE"
//~ ERROR 46:36-46:41 unknown rename rule `rename_all = "bad"`, expected one of "lowercase", "UPPERCASE", "PascalCase", "camelCase", "snake_case", "SCREAMING_SNAKE_CASE", "kebab-case", "SCREAMING-KEBAB-CASE"
//~ ERROR 46:57-46:64 unknown rename rule `rename_all = "worse"`, expected one of "lowercase", "UPPERCASE", "PascalCase", "camelCase", "snake_case", "SCREAMING_SNAKE_CASE", "kebab-case", "SCREAMING-KEBAB-CASE"

// `borrow` belongs on newtype variants only; the message spans the variant.
#[derive(Serialize)]
pub enum Borrows<'a> {
    #[korvo(borrow)]
    Two(&'a str, &'a str),
    #[korvo(borrow = "'a")]
    Named { x: &'a str },
    #[korvo(borrow)]
    Empty(),
    #[korvo(borrow)]
    Unit,
    #[korvo(borrow)]
    Fine(&'a str),
}
//~ ERROR 56:5-57:26 #[korvo(borrow)] may only be used on newtype variants
//~ ERROR 58:5-59:25 #[korvo(borrow)] may only be used on newtype variants
//~ ERROR 60:5-61:12 #[korvo(borrow)] may only be used on newtype variants
//~ ERROR 62:5-63:9 #[korvo(borrow)] may only be used on newtype variants

// Untagged variants must come last: one message per untagged variant that
// stands before a tagged one, at its name, after every attribute message.
#[derive(Serialize)]
pub enum UntaggedFirst {
    #[korvo(untagged)]
    Alpha(u8),
    #[korvo(untagged, bogus)]
    Beta(u8),
    Gamma(u8),
    #[korvo(untagged)]
    Delta(u8),
}
//~ ERROR 78:23-78:28 unknown korvo variant attribute `bogus`
//~ ERROR 77:5-77:10 all variants with the #[korvo(untagged)] attribute must be placed at the end of the enum
//~ ERROR 79:5-79:9 all variants with the #[korvo(untagged)] attribute must be placed at the end of the enum

// With every variant untagged nothing is out of place.
#[derive(Serialize)]
pub enum AllUntagged {
    #[korvo(untagged)]
    A(u8),
    #[korvo(untagged)]
    B(u16),
}
