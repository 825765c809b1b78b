//! Every key of the helper attribute, in each syntactic form it takes, on
//! the container, on variants and on fields.

use core::marker::PhantomData;
use std::borrow::Cow;
use std::collections::HashMap;

use korvo_derive::{Deserialize, Serialize};

fn default_port() -> u16 {
    8080
}

mod defaults {
    pub fn name() -> String {
        String::from("none")
    }

    pub fn zero<T: From<u8>>() -> T {
        T::from(0)
    }
}

// Names: plain, per side, one side only, raw strings and escapes.
#[derive(Serialize, Deserialize)]
#[korvo(rename = "renamed_container")]
struct RenameContainer {
    #[korvo(rename = "x")]
    a: u8,
    #[korvo(rename(serialize = "ser_b", deserialize = "de_b"))]
    b: u8,
    #[korvo(rename(serialize = "ser_c"))]
    c: u8,
    #[korvo(rename(deserialize = "de_d"))]
    d: u8,
    #[korvo(rename(deserialize = "d1", deserialize = "d2"))]
    e: u8,
    #[korvo(rename = r"raw")]
    f: u8,
    #[korvo(rename = r#"raw "hashed""#)]
    g: u8,
    #[korvo(rename = "esc\"aped\\\n\t\u{e9}")]
    h: u8,
    #[korvo(rename = "")]
    i: u8,
    #[korvo(rename = "ünïcödé")]
    j: u8,
}

#[derive(Serialize, Deserialize)]
#[korvo(rename(serialize = "SerName", deserialize = "DeName"))]
struct RenamePairContainer(u8, u8);

#[derive(Serialize, Deserialize)]
#[korvo(rename(serialize = "OnlySer"))]
struct RenameOneSideContainer;

#[derive(Serialize, Deserialize)]
#[korvo(rename_all = "camelCase")]
struct RenameAll {
    first_field: u8,
    second_field: u8,
}

#[derive(Serialize, Deserialize)]
#[korvo(rename_all(serialize = "kebab-case", deserialize = "SCREAMING_SNAKE_CASE"))]
struct RenameAllPair {
    first_field: u8,
}

#[derive(Serialize, Deserialize)]
#[korvo(rename_all(deserialize = "PascalCase"))]
struct RenameAllOneSide {
    first_field: u8,
}

#[derive(Serialize, Deserialize)]
#[korvo(rename_all = "snake_case", rename_all_fields = "camelCase")]
enum RenameAllFields {
    FirstVariant { inner_field: u8 },
    #[korvo(rename_all = "UPPERCASE")]
    SecondVariant { inner_field: u8 },
    #[korvo(rename_all(serialize = "lowercase", deserialize = "SCREAMING-KEBAB-CASE"))]
    ThirdVariant { inner_field: u8 },
    #[korvo(rename = "fourth")]
    FourthVariant,
    #[korvo(rename(serialize = "fifth_ser", deserialize = "fifth_de"))]
    #[korvo(alias = "fifth_alias", alias = "fifth_other")]
    FifthVariant(u8),
}

#[derive(Serialize, Deserialize)]
#[korvo(rename_all_fields(serialize = "kebab-case", deserialize = "snake_case"))]
enum RenameAllFieldsPair {
    A { some_field: u8 },
}

// Aliases, several keys in one attribute, trailing commas, empty lists.
#[derive(Serialize, Deserialize)]
#[korvo()]
#[korvo(deny_unknown_fields,)]
struct Aliases {
    #[korvo(alias = "x")]
    a: u8,
    #[korvo(alias = "y", alias = "z")]
    b: u8,
    #[korvo(alias = "w")]
    #[korvo(alias = "v")]
    c: u8,
    #[korvo(rename = "d1", alias = "d2", alias = "d3",)]
    d: u8,
    #[korvo()]
    e: u8,
}

// Defaults: bare and by path, on the container and on fields.
#[derive(Default, Serialize, Deserialize)]
#[korvo(default)]
struct ContainerDefault {
    port: u16,
    name: String,
}

#[derive(Serialize, Deserialize)]
#[korvo(default = "DefaultByPath::fallback")]
struct DefaultByPath {
    port: u16,
}

impl DefaultByPath {
    fn fallback() -> Self {
        DefaultByPath { port: 1 }
    }
}

#[derive(Serialize, Deserialize)]
struct FieldDefaults {
    #[korvo(default)]
    a: u8,
    #[korvo(default = "default_port")]
    port: u16,
    #[korvo(default = "defaults::name")]
    name: String,
    #[korvo(default = "crate::korvo_keys::defaults::name")]
    full: String,
    #[korvo(default = "defaults::zero::<u32>")]
    turbofish: u32,
    #[korvo(default = "<u64 as Default>::default")]
    qualified: u64,
    #[korvo(default = "Vec::new")]
    list: Vec<u8>,
}

#[derive(Serialize, Deserialize)]
struct TupleDefaults(u8, #[korvo(default)] u8, #[korvo(default = "default_port")] u16);

// Skipping.
#[derive(Serialize, Deserialize)]
struct Skips<T> {
    #[korvo(skip)]
    a: u8,
    #[korvo(skip_serializing)]
    b: u8,
    #[korvo(skip_deserializing)]
    c: u8,
    #[korvo(skip_serializing_if = "Option::is_none")]
    d: Option<u8>,
    #[korvo(skip_serializing_if = "Vec::is_empty", default)]
    e: Vec<u8>,
    #[korvo(skip_serializing_if = "crate::korvo_keys::is_zero")]
    f: u8,
    #[korvo(skip, default = "default_port")]
    g: u16,
    #[korvo(skip)]
    marker: PhantomData<T>,
}

fn is_zero(n: &u8) -> bool {
    *n == 0
}

// A byte written as its decimal text.
mod as_text {
    use std::fmt;

    use korvo::de::{self, Visitor};
    use korvo::{Deserializer, Serializer};

    pub fn serialize<S: Serializer>(n: &u8, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.serialize_str(&n.to_string())
    }

    pub fn deserialize<'de, D: Deserializer<'de>>(deserializer: D) -> Result<u8, D::Error> {
        deserializer.deserialize_str(Text)
    }

    struct Text;

    impl<'de> Visitor<'de> for Text {
        type Value = u8;

        fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            f.write_str("a byte as decimal text")
        }

        fn visit_str<E: de::Error>(self, v: &str) -> Result<u8, E> {
            v.parse().map_err(E::custom)
        }
    }
}

// Two bytes as one byte string: the fields of a variant taken together.
mod as_pair {
    use std::fmt;

    use korvo::de::{self, Visitor};
    use korvo::{Deserializer, Serializer};

    pub fn serialize<S: Serializer>(a: &u8, b: &u8, serializer: S) -> Result<S::Ok, S::Error> {
        serializer.serialize_bytes(&[*a, *b])
    }

    pub fn deserialize<'de, D: Deserializer<'de>>(deserializer: D) -> Result<(u8, u8), D::Error> {
        deserializer.deserialize_bytes(Pair)
    }

    struct Pair;

    impl<'de> Visitor<'de> for Pair {
        type Value = (u8, u8);

        fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            f.write_str("two bytes")
        }

        fn visit_bytes<E: de::Error>(self, v: &[u8]) -> Result<(u8, u8), E> {
            match *v {
                [a, b] => Ok((a, b)),
                _ => Err(E::invalid_length(v.len(), &self)),
            }
        }
    }
}

#[derive(Serialize, Deserialize)]
enum VariantSkips {
    Kept,
    #[korvo(skip)]
    Skipped(u8),
    #[korvo(skip_serializing)]
    NotWritten,
    #[korvo(skip_deserializing)]
    NotRead { a: u8 },
}

// Functions: with, serialize_with and deserialize_with, by path.
#[derive(Serialize, Deserialize)]
struct WithFunctions {
    #[korvo(with = "as_text")]
    a: u8,
    #[korvo(with = "crate::korvo_keys::as_text")]
    b: u8,
    #[korvo(serialize_with = "as_text::serialize")]
    c: u8,
    #[korvo(deserialize_with = "as_text::deserialize")]
    d: u8,
    #[korvo(serialize_with = "as_text::serialize", deserialize_with = "as_text::deserialize")]
    e: u8,
}

#[derive(Serialize, Deserialize)]
enum VariantFunctions {
    #[korvo(with = "as_text")]
    A(u8),
    #[korvo(serialize_with = "as_pair::serialize")]
    B(u8, u8),
    #[korvo(deserialize_with = "as_pair::deserialize")]
    C { x: u8, y: u8 },
}

// Bounds: plain, per side, empty, higher-ranked.
// A bound replaces what would be inferred, so it names the traits too; one
// text serves both impls, hence the higher-ranked lifetime.
#[derive(Serialize, Deserialize)]
#[korvo(bound = "T: Clone + korvo::Serialize + for<'x> korvo::Deserialize<'x>")]
struct ContainerBound<T> {
    t: T,
}

#[derive(Serialize, Deserialize)]
#[korvo(bound(
    serialize = "T: Clone + korvo::Serialize",
    deserialize = "T: Default + korvo::Deserialize<'de>",
))]
struct ContainerBoundPair<T> {
    t: T,
}

#[derive(Serialize, Deserialize)]
#[korvo(bound = "")]
struct ContainerBoundEmpty<T> {
    t: PhantomData<T>,
}

#[derive(Serialize, Deserialize)]
#[korvo(bound(deserialize = "T: Default + 'static + korvo::Deserialize<'de>, U: Clone + korvo::Deserialize<'de>,"))]
struct ContainerBoundMany<T, U> {
    t: T,
    u: U,
}

#[derive(Serialize, Deserialize)]
struct FieldBounds<T, F> {
    #[korvo(bound = "T: Clone + korvo::Serialize + for<'x> korvo::Deserialize<'x>")]
    t: T,
    // Never read, so its default is all the deserialize side asks of F.
    #[korvo(bound(serialize = "F: for<'a> Fn(&'a u8) + korvo::Serialize", deserialize = ""))]
    #[korvo(skip_deserializing)]
    f: F,
}

#[derive(Serialize, Deserialize)]
enum VariantBounds<T> {
    // What A needs of T beyond its default comes from B: named on the
    // serialize side, inferred on the other.
    #[korvo(bound = "T: Default")]
    A(T),
    #[korvo(bound(serialize = "T: Clone + korvo::Serialize"))]
    B { t: T },
}

// Borrowing.
#[derive(Serialize, Deserialize)]
struct Borrows<'a, 'b> {
    #[korvo(borrow)]
    text: Cow<'a, str>,
    #[korvo(borrow)]
    bytes: Cow<'a, [u8]>,
    #[korvo(borrow = "'a")]
    one: &'a str,
    #[korvo(borrow = "'a + 'b")]
    both: Pair<'a, 'b>,
    implied: &'b str,
    implied_option: Option<&'a [u8]>,
}

#[derive(Serialize, Deserialize)]
struct Pair<'a, 'b> {
    first: &'a str,
    second: &'b str,
}

#[derive(Serialize, Deserialize)]
enum VariantBorrows<'a> {
    #[korvo(borrow)]
    Text(Cow<'a, str>),
    #[korvo(borrow = "'a")]
    Bytes(Cow<'a, [u8]>),
    Plain(&'a str),
}

// Flattening.
#[derive(Serialize, Deserialize)]
struct Flattened {
    id: u32,
    #[korvo(flatten)]
    extra: HashMap<String, String>,
    #[korvo(flatten)]
    inner: RenameAll,
}

// Tagging of enums.
#[derive(Serialize, Deserialize)]
#[korvo(tag = "type")]
enum InternallyTagged {
    A,
    B { x: u8 },
    C(RenameAll),
}

#[derive(Serialize, Deserialize)]
#[korvo(tag = "kind")]
struct TaggedStruct {
    a: u8,
}

#[derive(Serialize, Deserialize)]
#[korvo(tag = "t", content = "c")]
enum AdjacentlyTagged {
    A,
    B(u8),
    C(u8, u8),
    D { x: u8 },
}

#[derive(Serialize, Deserialize)]
#[korvo(tag = "t")]
#[korvo(content = "c")]
enum AdjacentlyTaggedSplit {
    A(u8),
}

#[derive(Serialize, Deserialize)]
#[korvo(untagged)]
enum Untagged {
    A(u8),
    B { text: String },
    C,
}

#[derive(Serialize, Deserialize)]
enum UntaggedVariants {
    A(u8),
    #[korvo(untagged)]
    Fallback(String),
}

#[derive(Serialize, Deserialize)]
#[korvo(tag = "type")]
enum OtherVariant {
    A,
    B,
    #[korvo(other)]
    Unknown,
}

// Whole-container conversions and identity.
#[derive(Clone, Serialize, Deserialize)]
#[korvo(from = "u8", into = "u8")]
struct Level(u8);

impl From<u8> for Level {
    fn from(n: u8) -> Self {
        Level(n)
    }
}

impl From<Level> for u8 {
    fn from(l: Level) -> Self {
        l.0
    }
}

#[derive(Clone, Serialize, Deserialize)]
#[korvo(try_from = "String", into = "String")]
struct Code {
    text: String,
}

impl TryFrom<String> for Code {
    type Error = String;
    fn try_from(text: String) -> Result<Self, String> {
        Ok(Code { text })
    }
}

impl From<Code> for String {
    fn from(c: Code) -> Self {
        c.text
    }
}

#[derive(Clone, Serialize, Deserialize)]
#[korvo(from = "[u8; 4]", into = "Vec<Option<&'static str>>")]
struct TypedConversions {
    a: u8,
}

impl From<[u8; 4]> for TypedConversions {
    fn from(bytes: [u8; 4]) -> Self {
        TypedConversions { a: bytes[0] }
    }
}

impl From<TypedConversions> for Vec<Option<&'static str>> {
    fn from(t: TypedConversions) -> Self {
        vec![if t.a == 0 { None } else { Some("set") }]
    }
}

#[derive(Serialize, Deserialize)]
#[korvo(transparent)]
struct TransparentNewtype(u64);

#[derive(Serialize, Deserialize)]
#[korvo(transparent)]
struct TransparentNamed<T> {
    value: String,
    #[korvo(skip)]
    marker: PhantomData<T>,
}

pub mod remote {
    pub struct Other {
        pub x: u8,
        pub(crate) hidden: u8,
    }

    impl Other {
        pub fn hidden(&self) -> u8 {
            self.hidden
        }
    }

    pub enum OtherEnum {
        A,
        B(u8),
    }
}

#[derive(Serialize, Deserialize)]
#[korvo(remote = "remote::Other")]
struct OtherDef {
    x: u8,
    #[korvo(getter = "remote::Other::hidden")]
    hidden: u8,
}

// A getter means the mirror is built first and converted.
impl From<OtherDef> for remote::Other {
    fn from(d: OtherDef) -> Self {
        remote::Other { x: d.x, hidden: d.hidden }
    }
}

#[derive(Serialize, Deserialize)]
#[korvo(remote = "crate::korvo_keys::remote::OtherEnum")]
enum OtherEnumDef {
    A,
    B(u8),
}

#[derive(Serialize, Deserialize)]
#[korvo(remote = "Self")]
struct RemoteSelf {
    a: u8,
}

#[derive(Serialize, Deserialize)]
#[korvo(crate = "korvo")]
struct CratePath {
    a: u8,
}

#[derive(Serialize, Deserialize)]
#[korvo(crate = "::korvo")]
struct CratePathLeadingColon;

#[derive(Serialize, Deserialize)]
#[korvo(crate = "crate::reexports::korvo")]
struct CratePathLong;

#[derive(Serialize, Deserialize)]
#[korvo(expecting = "a point with two coordinates")]
struct Expecting {
    x: i32,
    y: i32,
}

#[derive(Serialize, Deserialize)]
#[korvo(expecting = r#"an "escaped" text \ with é"#)]
enum ExpectingEnum {
    A,
}

#[derive(Serialize, Deserialize)]
#[korvo(deny_unknown_fields)]
enum DenyUnknownEnum {
    A { x: u8 },
}

// Many keys in one attribute, across all three levels.
#[derive(Default, Serialize, Deserialize)]
#[korvo(
    rename = "Many",
    rename_all = "camelCase",
    deny_unknown_fields,
    default,
    bound(serialize = "T: Clone + korvo::Serialize", deserialize = "T: Default + korvo::Deserialize<'de>"),
    expecting = "many keys",
    crate = "korvo",
)]
struct ManyKeys<'a, T> {
    #[korvo(rename = "first", alias = "one", default, skip_serializing_if = "Option::is_none")]
    first_field: Option<T>,
    #[korvo(borrow, rename(serialize = "s", deserialize = "d"), alias = "dd")]
    second_field: Cow<'a, str>,
}
