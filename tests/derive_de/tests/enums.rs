//! Enums in the four tagging styles, trailing untagged variants and
//! `other`, read back from event lists.

#![deny(warnings)]

use korvo_check::Event::{
    Bool, BorrowedStr, Enum, Map, MapEnd, NewtypeVariant, Seq, SeqEnd, Str, Struct, StructEnd,
    StructVariant, StructVariantEnd, Tuple, TupleEnd, TupleVariant, TupleVariantEnd, Unit,
    UnitVariant, U32, U64, U8,
};
use korvo_check::{check_de, check_de_error, Event};
use korvo_derive::Deserialize;

#[derive(Deserialize, Debug, PartialEq)]
struct Inner {
    a: u8,
}

#[derive(Deserialize, Debug, PartialEq)]
enum External {
    Unit,
    Newtype(u8),
    Tuple(u8, u8),
    Struct {
        x: u8,
    },
    #[korvo(rename = "renamed", alias = "old")]
    Renamed,
    #[korvo(skip_deserializing)]
    #[allow(dead_code)]
    Skipped,
}

#[test]
fn externally_tagged() {
    let cases: [(&'static [Event], External); 5] = [
        (
            &[UnitVariant {
                name: "External",
                variant: "Unit",
            }],
            External::Unit,
        ),
        (
            &[
                NewtypeVariant {
                    name: "External",
                    variant: "Newtype",
                },
                U8(1),
            ],
            External::Newtype(1),
        ),
        (
            &[
                TupleVariant {
                    name: "External",
                    variant: "Tuple",
                    len: 2,
                },
                U8(1),
                U8(2),
                TupleVariantEnd,
            ],
            External::Tuple(1, 2),
        ),
        (
            &[
                StructVariant {
                    name: "External",
                    variant: "Struct",
                    len: 1,
                },
                Str("x"),
                U8(3),
                StructVariantEnd,
            ],
            External::Struct { x: 3 },
        ),
        (
            &[UnitVariant {
                name: "External",
                variant: "old",
            }],
            External::Renamed,
        ),
    ];
    for (events, expected) in cases {
        check_de(events, expected);
    }
    // By index, through `Enum` and the variant's key events.
    check_de(
        &[Enum { name: "External" }, U32(1), U8(7)],
        External::Newtype(7),
    );
    check_de(
        &[Enum { name: "External" }, U64(4), Unit],
        External::Renamed,
    );
    check_de_error::<External>(
        &[Enum { name: "External" }, U64(5), Unit],
        "invalid value: integer `5`, expected variant index 0 <= i < 5",
    );
    check_de_error::<External>(
        &[UnitVariant { name: "External", variant: "Skipped" }],
        "unknown variant `Skipped`, expected one of `Unit`, `Newtype`, `Tuple`, `Struct`, `old`, `renamed`",
    );
    check_de_error::<External>(
        &[UnitVariant { name: "External", variant: "Renamed" }],
        "unknown variant `Renamed`, expected one of `Unit`, `Newtype`, `Tuple`, `Struct`, `old`, `renamed`",
    );
    check_de_error::<External>(
        &[
            TupleVariant {
                name: "External",
                variant: "Tuple",
                len: 1,
            },
            U8(1),
            TupleVariantEnd,
        ],
        "invalid length 1, expected tuple variant External::Tuple with 2 elements",
    );
    check_de_error::<External>(
        &[
            StructVariant {
                name: "External",
                variant: "Struct",
                len: 0,
            },
            StructVariantEnd,
        ],
        "missing field `x`",
    );
    check_de_error::<External>(
        &[U8(1)],
        "invalid type: integer `1`, expected enum External",
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(tag = "type")]
enum Internal {
    Unit,
    Newtype(Inner),
    Struct { x: u8 },
}

#[test]
fn internally_tagged() {
    check_de(
        &[
            Struct {
                name: "Internal",
                len: 1,
            },
            Str("type"),
            Str("Unit"),
            StructEnd,
        ],
        Internal::Unit,
    );
    check_de(
        &[
            Map { len: None },
            Str("a"),
            U8(1),
            Str("type"),
            Str("Newtype"),
            MapEnd,
        ],
        Internal::Newtype(Inner { a: 1 }),
    );
    check_de(
        &[
            Map { len: None },
            Str("type"),
            BorrowedStr("Struct"),
            Str("x"),
            U8(2),
            MapEnd,
        ],
        Internal::Struct { x: 2 },
    );
    check_de_error::<Internal>(
        &[Map { len: None }, Str("x"), U8(2), MapEnd],
        "missing field `type`",
    );
    check_de_error::<Internal>(
        &[Map { len: None }, Str("type"), Str("Other"), MapEnd],
        "unknown variant `Other`, expected one of `Unit`, `Newtype`, `Struct`",
    );
    check_de_error::<Internal>(
        &[Map { len: None }, Str("type"), Str("Struct"), MapEnd],
        "missing field `x`",
    );
    check_de_error::<Internal>(
        &[U8(1)],
        "invalid type: integer `1`, expected internally tagged enum Internal",
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(tag = "t", content = "c")]
enum Adjacent {
    Unit,
    Newtype(u8),
    Optional(Option<u8>),
    Tuple(u8, u8),
    Struct { x: u8 },
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(tag = "t", content = "c", deny_unknown_fields)]
enum AdjacentStrict {
    Unit,
    Newtype(u8),
}

// A macro, so that the event lists stay constants.
macro_rules! tag {
    ($variant:literal) => {
        UnitVariant {
            name: "Adjacent",
            variant: $variant,
        }
    };
}

#[test]
fn adjacently_tagged() {
    check_de(
        &[
            Struct {
                name: "Adjacent",
                len: 1,
            },
            Str("t"),
            tag!("Unit"),
            StructEnd,
        ],
        Adjacent::Unit,
    );
    check_de(
        &[
            Struct {
                name: "Adjacent",
                len: 2,
            },
            Str("t"),
            tag!("Newtype"),
            Str("c"),
            U8(1),
            StructEnd,
        ],
        Adjacent::Newtype(1),
    );
    // Content before the tag is buffered; other keys are skipped.
    check_de(
        &[
            Map { len: None },
            Str("other"),
            Bool(true),
            Str("c"),
            Tuple { len: 2 },
            U8(1),
            U8(2),
            TupleEnd,
            Str("t"),
            Str("Tuple"),
            MapEnd,
        ],
        Adjacent::Tuple(1, 2),
    );
    check_de(
        &[
            Map { len: None },
            Str("c"),
            Map { len: None },
            Str("x"),
            U8(4),
            MapEnd,
            Str("t"),
            tag!("Struct"),
            MapEnd,
        ],
        Adjacent::Struct { x: 4 },
    );
    check_de(
        &[Seq { len: None }, tag!("Newtype"), U8(5), SeqEnd],
        Adjacent::Newtype(5),
    );
    // A newtype of `Option` without content is `None`.
    check_de(
        &[Map { len: None }, Str("t"), tag!("Optional"), MapEnd],
        Adjacent::Optional(None),
    );
    check_de_error::<Adjacent>(
        &[Map { len: None }, Str("t"), tag!("Newtype"), MapEnd],
        "missing field `c`",
    );
    check_de_error::<Adjacent>(
        &[Map { len: None }, Str("t"), tag!("Tuple"), MapEnd],
        "missing field `c`",
    );
    check_de_error::<Adjacent>(
        &[Map { len: None }, Str("c"), U8(1), MapEnd],
        "missing field `t`",
    );
    check_de_error::<Adjacent>(
        &[
            Map { len: None },
            Str("t"),
            tag!("Unit"),
            Str("t"),
            tag!("Unit"),
            MapEnd,
        ],
        "duplicate field `t`",
    );
    check_de_error::<Adjacent>(
        &[Map { len: None }, Str("c"), U8(1), Str("c"), U8(1), MapEnd],
        "duplicate field `c`",
    );
    check_de_error::<Adjacent>(
        &[Seq { len: None }, tag!("Newtype"), SeqEnd],
        "invalid length 1, expected adjacently tagged enum Adjacent",
    );
    check_de_error::<Adjacent>(
        &[Seq { len: None }, SeqEnd],
        "invalid length 0, expected adjacently tagged enum Adjacent",
    );
    check_de_error::<AdjacentStrict>(
        &[Map { len: None }, Str("x"), U8(1), MapEnd],
        "invalid value: string \"x\", expected \"t\" or \"c\"",
    );
    check_de(
        &[
            Map { len: None },
            Str("t"),
            Str("Newtype"),
            Str("c"),
            U8(2),
            MapEnd,
        ],
        AdjacentStrict::Newtype(2),
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(untagged)]
enum Untagged {
    Unit,
    Small(u8),
    Text(String),
    Pair(u8, u8),
    Struct { x: u8 },
    Nested(External),
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(untagged, expecting = "a number or a word")]
enum Expecting {
    N(u8),
    W(String),
}

#[test]
fn untagged() {
    check_de(&[Unit], Untagged::Unit);
    check_de(&[U8(1)], Untagged::Small(1));
    check_de(&[Str("s")], Untagged::Text("s".into()));
    check_de(
        &[Tuple { len: 2 }, U8(1), U8(2), TupleEnd],
        Untagged::Pair(1, 2),
    );
    check_de(
        &[Map { len: None }, Str("x"), U8(3), MapEnd],
        Untagged::Struct { x: 3 },
    );
    check_de(
        &[
            NewtypeVariant {
                name: "External",
                variant: "Newtype",
            },
            U8(4),
        ],
        Untagged::Nested(External::Newtype(4)),
    );
    check_de_error::<Untagged>(
        &[Bool(true)],
        "data did not match any variant of untagged enum Untagged",
    );
    check_de_error::<Expecting>(&[Bool(true)], "a number or a word");
}

#[derive(Deserialize, Debug, PartialEq)]
enum Mixed {
    Tagged(u8),
    #[korvo(untagged)]
    Loose(String),
    #[korvo(untagged)]
    Number(u32),
}

#[test]
fn trailing_untagged_variants() {
    check_de(
        &[
            NewtypeVariant {
                name: "Mixed",
                variant: "Tagged",
            },
            U8(1),
        ],
        Mixed::Tagged(1),
    );
    check_de(&[Str("free")], Mixed::Loose("free".into()));
    check_de(&[U32(7)], Mixed::Number(7));
    check_de_error::<Mixed>(
        &[Bool(true)],
        "data did not match any variant of untagged enum Mixed",
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(tag = "kind")]
enum WithOther {
    Known,
    #[korvo(other)]
    Unknown,
}

#[test]
fn other_catches_unknown_tags() {
    check_de(
        &[Map { len: None }, Str("kind"), Str("Known"), MapEnd],
        WithOther::Known,
    );
    check_de(
        &[Map { len: None }, Str("kind"), Str("anything"), MapEnd],
        WithOther::Unknown,
    );
    check_de(
        &[Map { len: None }, Str("kind"), U64(9), MapEnd],
        WithOther::Unknown,
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(rename_all = "snake_case", rename_all_fields = "UPPERCASE")]
enum Renaming {
    FirstOne { inner_field: u8 },
}

#[test]
fn renamed_variants_and_fields() {
    check_de(
        &[
            StructVariant {
                name: "Renaming",
                variant: "first_one",
                len: 1,
            },
            Str("INNER_FIELD"),
            U8(1),
            StructVariantEnd,
        ],
        Renaming::FirstOne { inner_field: 1 },
    );
}

#[derive(Deserialize, Debug, PartialEq)]
struct Extra {
    e: u8,
}

#[derive(Deserialize, Debug, PartialEq)]
enum FlatVariant {
    V {
        a: u8,
        #[korvo(flatten)]
        extra: Extra,
    },
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(tag = "type")]
enum FlatInternal {
    V {
        a: u8,
        #[korvo(flatten)]
        extra: Extra,
    },
}

#[test]
fn flatten_inside_variants() {
    // With flatten a struct variant is a newtype variant holding a map,
    // as the serializer writes it.
    check_de(
        &[
            NewtypeVariant {
                name: "FlatVariant",
                variant: "V",
            },
            Map { len: None },
            Str("e"),
            U8(2),
            Str("a"),
            U8(1),
            MapEnd,
        ],
        FlatVariant::V {
            a: 1,
            extra: Extra { e: 2 },
        },
    );
    check_de(
        &[
            Map { len: None },
            Str("e"),
            U8(2),
            Str("type"),
            Str("V"),
            Str("a"),
            U8(1),
            MapEnd,
        ],
        FlatInternal::V {
            a: 1,
            extra: Extra { e: 2 },
        },
    );
    check_de_error::<FlatInternal>(
        &[
            Map { len: None },
            Str("type"),
            Str("V"),
            Str("a"),
            U8(1),
            MapEnd,
        ],
        "missing field `e`",
    );
}

fn pair_from_text<'de, D: korvo::Deserializer<'de>>(d: D) -> Result<(u8, u8), D::Error> {
    let text = <String as korvo::Deserialize>::deserialize(d)?;
    let (a, b) = text
        .split_once(',')
        .ok_or_else(|| korvo::de::Error::custom("no comma"))?;
    let parse = |s: &str| s.parse::<u8>().map_err(korvo::de::Error::custom);
    Ok((parse(a)?, parse(b)?))
}

fn unit_from_text<'de, D: korvo::Deserializer<'de>>(d: D) -> Result<(), D::Error> {
    match <String as korvo::Deserialize>::deserialize(d)?.as_str() {
        "nothing" => Ok(()),
        _ => Err(korvo::de::Error::custom("not nothing")),
    }
}

#[derive(Deserialize, Debug, PartialEq)]
enum VariantWith {
    #[korvo(deserialize_with = "pair_from_text")]
    Pair(u8, u8),
    #[korvo(deserialize_with = "unit_from_text")]
    Nothing,
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(untagged)]
enum UntaggedWith {
    #[korvo(deserialize_with = "pair_from_text")]
    Pair(u8, u8),
}

#[test]
fn variants_with_deserialize_with() {
    check_de(
        &[
            NewtypeVariant {
                name: "VariantWith",
                variant: "Pair",
            },
            Str("1,2"),
        ],
        VariantWith::Pair(1, 2),
    );
    check_de(
        &[
            NewtypeVariant {
                name: "VariantWith",
                variant: "Nothing",
            },
            Str("nothing"),
        ],
        VariantWith::Nothing,
    );
    check_de_error::<VariantWith>(
        &[
            NewtypeVariant {
                name: "VariantWith",
                variant: "Pair",
            },
            Str("12"),
        ],
        "no comma",
    );
    check_de(&[Str("3,4")], UntaggedWith::Pair(3, 4));
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(expecting = "a shape of some kind")]
enum ExpectingExternal {
    A,
}

#[derive(Deserialize, Debug, PartialEq)]
enum Generic<T> {
    One(T),
    Many(Vec<T>),
}

#[test]
fn expecting_text_and_generic_enums() {
    check_de_error::<ExpectingExternal>(
        &[U8(1)],
        "invalid type: integer `1`, expected a shape of some kind",
    );
    check_de(
        &[
            NewtypeVariant {
                name: "Generic",
                variant: "One",
            },
            Str("x"),
        ],
        Generic::One(String::from("x")),
    );
    check_de(
        &[
            NewtypeVariant {
                name: "Generic",
                variant: "Many",
            },
            Seq { len: None },
            U8(1),
            SeqEnd,
        ],
        Generic::Many(vec![1u8]),
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(tag = "type", deny_unknown_fields)]
enum InternalStrict {
    S { x: u8 },
    U,
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(untagged)]
enum UntaggedSkips {
    #[korvo(skip_deserializing)]
    #[allow(dead_code)]
    Never(u8),
    Defaulted(#[korvo(skip_deserializing)] u8),
}

#[test]
fn strictness_and_skips_in_tagged_shapes() {
    check_de(
        &[
            Map { len: None },
            Str("type"),
            Str("S"),
            Str("x"),
            U8(1),
            MapEnd,
        ],
        InternalStrict::S { x: 1 },
    );
    // The tag is taken out before the variant's own fields are checked.
    check_de_error::<InternalStrict>(
        &[
            Map { len: None },
            Str("type"),
            Str("S"),
            Str("x"),
            U8(1),
            Str("y"),
            U8(2),
            MapEnd,
        ],
        "unknown field `y`, expected `x`",
    );
    check_de(
        &[Map { len: None }, Str("type"), Str("U"), MapEnd],
        InternalStrict::U,
    );
    // A skipped newtype field makes a unit variant with the default.
    check_de(&[Unit], UntaggedSkips::Defaulted(0));
    check_de_error::<UntaggedSkips>(
        &[U8(1)],
        "data did not match any variant of untagged enum UntaggedSkips",
    );
}

#[derive(Deserialize, Debug, PartialEq)]
struct Empty;

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(tag = "type")]
enum InternalNewtypes {
    Marker(Empty),
    Map(std::collections::BTreeMap<String, u8>),
    Inner(External),
    Wrapped(Option<Inner>),
}

#[test]
fn internally_tagged_newtypes_over_buffered_content() {
    check_de(
        &[Map { len: None }, Str("type"), Str("Marker"), MapEnd],
        InternalNewtypes::Marker(Empty),
    );
    check_de(
        &[
            Map { len: None },
            Str("k"),
            U8(1),
            Str("type"),
            Str("Map"),
            MapEnd,
        ],
        InternalNewtypes::Map([("k".to_string(), 1)].into_iter().collect()),
    );
    // What is left besides the tag is a one-entry map: an enum.
    check_de(
        &[
            Map { len: None },
            Str("type"),
            Str("Inner"),
            Str("Newtype"),
            U8(7),
            MapEnd,
        ],
        InternalNewtypes::Inner(External::Newtype(7)),
    );
    check_de(
        &[
            Map { len: None },
            Str("type"),
            Str("Wrapped"),
            Str("a"),
            U8(2),
            MapEnd,
        ],
        InternalNewtypes::Wrapped(Some(Inner { a: 2 })),
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(untagged)]
enum UntaggedNesting {
    Tagged(Internal),
    Maybe(Option<u8>),
}

#[test]
fn untagged_over_tagged_and_options() {
    check_de(
        &[Map { len: None }, Str("type"), Str("Unit"), MapEnd],
        UntaggedNesting::Tagged(Internal::Unit),
    );
    check_de(&[Event::None], UntaggedNesting::Maybe(None));
    check_de(&[Event::Some, U8(1)], UntaggedNesting::Maybe(Some(1)));
    check_de(&[U8(1)], UntaggedNesting::Maybe(Some(1)));
}
