//! Container keys one by one: unknown keys, repeated keys, values that are
//! no string or whose text does not parse.

use korvo_derive::Serialize;

// An unknown key ends its attribute, so the `transparent` after it is never
// read (this struct has no field to be transparent over); the next
// attribute is read. Paths are named without their blanks.
#[derive(Serialize)]
#[korvo(rename = "a", bogus, transparent)]
#[korvo(crate::x = "y")]
#[korvo(korvo :: rename = "y")]
#[korvo(non_exhaustive)]
#[korvo(alias = "a")]
#[korvo()]
pub struct Unknown {}
//~ ERROR 10:23-10:28 unknown korvo container attribute `bogus`
//~ ERROR 11:9-11:17 unknown korvo container attribute `crate::x`
//~ ERROR 12:9-12:24 unknown korvo container attribute `korvo::rename`
//~ ERROR 13:9-13:23 unknown korvo container attribute `non_exhaustive`
//~ ERROR 14:9-14:14 unknown korvo container attribute `alias`

// A repeated key is reported at its later occurrence.
#[derive(Serialize)]
#[korvo(transparent, transparent)]
#[korvo(from = "u8")]
#[korvo(from = "u16", into = "u32", into = "u64")]
pub struct Repeated {
    a: u8,
}
//~ ERROR 25:22-25:33 duplicate korvo attribute `transparent`
//~ ERROR 27:9-27:13 duplicate korvo attribute `from`
//~ ERROR 27:37-27:41 duplicate korvo attribute `into`
//~ ERROR 25:1-30:2 #[korvo(transparent)] is not allowed with #[korvo(from = "...")]
//~ ERROR 25:1-30:2 #[korvo(transparent)] is not allowed with #[korvo(into = "...")]

// The second `rename` repeats the name of both sides, so two identical
// errors are recorded at one span; rustc shows them as one.
#[derive(Serialize)]
#[korvo(rename = "a")]
#[korvo(rename = "b")]
pub struct RenamedTwice;
//~ ERROR 41:9-41:15 duplicate korvo attribute `rename`

// Per side: the serialize side's repeat is recorded before the deserialize
// side's, whatever the source order.
#[derive(Serialize)]
#[korvo(rename(deserialize = "a", deserialize = "b"))]
#[korvo(bound(deserialize = "", serialize = "", deserialize = "", serialize = ""))]
pub struct Sides;
//~ ERROR 48:35-48:46 duplicate korvo attribute `rename`
//~ ERROR 49:67-49:76 duplicate korvo attribute `bound`
//~ ERROR 49:49-49:60 duplicate korvo attribute `bound`

// Values that are no string: reported at the value, and reading goes on.
#[derive(Serialize)]
#[korvo(rename = 5, expecting = 'c')]
#[korvo(rename(serialize = b"a"))]
#[korvo(rename_all = 1 + 2)]
pub struct NotStrings;
//~ ERROR 57:18-57:19 expected korvo rename attribute to be a string: `rename = "..."`
//~ ERROR 57:33-57:36 expected korvo expecting attribute to be a string: `expecting = "..."`
//~ ERROR 58:28-58:32 expected korvo rename attribute to be a string: `serialize = "..."`
//~ ERROR 59:22-59:27 expected korvo rename_all attribute to be a string: `rename_all = "..."`

// Suffixes are reported at the literal; a literal whose text is parsed then
// fails to parse as well.
#[derive(Serialize)]
#[korvo(expecting = "x"y, from = "u8"z)]
pub struct Suffixes;
//~ ERROR 69:21-69:25 unexpected suffix `y` on string literal
//~ ERROR 69:34-69:39 unexpected suffix `z` on string literal
//~ ERROR 69:34-69:39 failed to parse type: from = "u8"

// Text that does not parse: reported at the literal.
#[derive(Serialize)]
#[korvo(from = "Vec<", try_from = "a\tb", into = "")]
#[korvo(remote = "a b", crate = "x::")]
#[korvo(bound = "T Clone")]
pub struct Unparsable {
    a: u8,
}
//~ ERROR 77:16-77:22 failed to parse type: from = "Vec<"
//~ ERROR 77:35-77:41 failed to parse type: try_from = "a\tb"
//~ ERROR 77:50-77:52 failed to parse type: into = ""
//~ ERROR 78:18-78:23 failed to parse path: "a b"
//~ ERROR 78:33-78:38 failed to parse path: "x::"
//~ ERROR 79:17-79:26 *

// A struct default must name a path.
#[derive(Serialize)]
#[korvo(default = "f(")]
pub struct BadDefault {
    a: u8,
}
//~ ERROR 92:19-92:23 failed to parse path: "f("

// Pair keys: a nested key other than `serialize` or `deserialize` ends the
// attribute, so the `transparent` after it is not read.
#[derive(Serialize)]
#[korvo(rename(other = "a"), transparent)]
#[korvo(bound(serialize = "", ser::ialize = ""))]
pub struct Malformed;
//~ ERROR 101:16-101:21 malformed rename attribute, expected `rename(serialize = ..., deserialize = ...)`
//~ ERROR 102:31-102:42 malformed bound attribute, expected `bound(serialize = ..., deserialize = ...)`

// Rule words: a bad word given once for both sides is reported once; in
// the pair form each side's word is reported at its own literal.
#[derive(Serialize)]
#[korvo(rename_all = "camel")]
#[korvo(rename_all_fields(serialize = "Lowercase", deserialize = "snake-case"))]
pub enum Rules {}
//~ ERROR 110:22-110:29 unknown rename rule `rename_all = "camel"`, expected one of "lowercase", "UPPERCASE", "PascalCase", "camelCase", "snake_case", "SCREAMING_SNAKE_CASE", "kebab-case", "SCREAMING-KEBAB-CASE"
//~ ERROR 111:39-111:50 unknown rename rule `rename_all = "Lowercase"`, expected one of "lowercase", "UPPERCASE", "PascalCase", "camelCase", "snake_case", "SCREAMING_SNAKE_CASE", "kebab-case", "SCREAMING-KEBAB-CASE"
//~ ERROR 111:66-111:78 unknown rename rule `rename_all = "snake-case"`, expected one of "lowercase", "UPPERCASE", "PascalCase", "camelCase", "snake_case", "SCREAMING_SNAKE_CASE", "kebab-case", "SCREAMING-KEBAB-CASE"

// Syntax errors of the attribute itself: the parser's own wording, at the
// offending token; the next attribute is still read.
#[derive(Serialize)]
#[korvo]
#[korvo(rename = "a" "b", transparent)]
#[korvo(expecting, transparent)]
#[korvo(bogus)]
pub struct Syntax;
//~ ERROR 120:3-120:8 *
//~ ERROR 121:22-121:25 *
//~ ERROR 122:18-122:19 *
//~ ERROR 123:9-123:14 unknown korvo container attribute `bogus`
