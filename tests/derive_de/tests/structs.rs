//! Struct shapes and field attributes, read back from event lists.

#![deny(warnings)]

use std::borrow::Cow;
use std::collections::BTreeMap;
use std::marker::PhantomData;

use korvo_check::Event::{
    Bool, BorrowedBytes, BorrowedStr, Bytes, Map, MapEnd, NewtypeStruct, Seq, SeqEnd, Str, Struct,
    StructEnd, TupleStruct, TupleStructEnd, Unit, UnitStruct, U64, U8,
};
use korvo_check::{check_de, check_de_error, Event};
use korvo_derive::Deserialize;

#[derive(Deserialize, Debug, PartialEq)]
struct Marker;

#[derive(Deserialize, Debug, PartialEq)]
struct Newtype(u8);

#[derive(Deserialize, Debug, PartialEq)]
struct Couple(u8, String);

#[derive(Deserialize, Debug, PartialEq)]
struct Point {
    x: u8,
    y: Option<u8>,
}

#[test]
fn unit_newtype_and_tuple_structs() {
    check_de(&[UnitStruct { name: "Marker" }], Marker);
    check_de(&[Unit], Marker);
    check_de_error::<Marker>(
        &[U8(1)],
        "invalid type: integer `1`, expected unit struct Marker",
    );
    check_de(&[NewtypeStruct { name: "Newtype" }, U8(3)], Newtype(3));
    check_de(
        &[
            TupleStruct {
                name: "Newtype",
                len: 1,
            },
            U8(3),
            TupleStructEnd,
        ],
        Newtype(3),
    );
    check_de_error::<Newtype>(
        &[NewtypeStruct { name: "Other" }, U8(3)],
        "the events name `Other`, the type asked for `Newtype`",
    );
    check_de(
        &[
            TupleStruct {
                name: "Couple",
                len: 2,
            },
            U8(1),
            Str("a"),
            TupleStructEnd,
        ],
        Couple(1, "a".into()),
    );
    check_de_error::<Couple>(
        &[
            TupleStruct {
                name: "Couple",
                len: 1,
            },
            U8(1),
            TupleStructEnd,
        ],
        "invalid length 1, expected tuple struct Couple with 2 elements",
    );
    check_de_error::<Couple>(
        &[
            TupleStruct {
                name: "Couple",
                len: 3,
            },
            U8(1),
            Str("a"),
            U8(2),
            TupleStructEnd,
        ],
        "expected TupleStructEnd, found U8(2)",
    );
}

#[test]
fn named_fields_by_name_index_and_sequence() {
    let expected = Point { x: 1, y: Some(2) };
    check_de(
        &[
            Struct {
                name: "Point",
                len: 2,
            },
            Str("x"),
            U8(1),
            Str("y"),
            Event::Some,
            U8(2),
            StructEnd,
        ],
        expected,
    );
    // Keys in any order and form; unknown keys are skipped whole.
    check_de(
        &[
            Map { len: None },
            BorrowedStr("y"),
            Event::Some,
            U8(2),
            Str("z"),
            Seq { len: None },
            Map { len: None },
            MapEnd,
            SeqEnd,
            U64(0),
            U8(1),
            MapEnd,
        ],
        Point { x: 1, y: Some(2) },
    );
    check_de(
        &[
            Map { len: None },
            Bytes(b"x"),
            U8(1),
            Event::String("y"),
            Event::None,
            MapEnd,
        ],
        Point { x: 1, y: None },
    );
    check_de(
        &[Seq { len: Some(2) }, U8(1), Event::Some, U8(2), SeqEnd],
        Point { x: 1, y: Some(2) },
    );
    // An absent `Option` is `None`; an absent other field is missing.
    check_de(
        &[Map { len: None }, Str("x"), U8(1), MapEnd],
        Point { x: 1, y: None },
    );
    check_de_error::<Point>(
        &[Map { len: None }, Str("y"), Event::None, MapEnd],
        "missing field `x`",
    );
    check_de_error::<Point>(
        &[Map { len: None }, Str("x"), U8(1), Str("x"), U8(1), MapEnd],
        "duplicate field `x`",
    );
    check_de_error::<Point>(
        &[Seq { len: Some(1) }, U8(1), SeqEnd],
        "invalid length 1, expected struct Point with 2 elements",
    );
    check_de_error::<Point>(&[U8(1)], "invalid type: integer `1`, expected struct Point");
}

fn seven() -> u8 {
    7
}

#[derive(Deserialize, Debug, PartialEq)]
struct Defaults {
    #[korvo(default)]
    plain: u8,
    #[korvo(default = "seven")]
    path: u8,
    #[korvo(skip_deserializing)]
    skipped: String,
    #[korvo(skip)]
    gone: Vec<u8>,
    required: bool,
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(default)]
struct WholeDefault {
    a: u8,
    b: String,
}

impl Default for WholeDefault {
    fn default() -> Self {
        WholeDefault {
            a: 9,
            b: "b".into(),
        }
    }
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(default = "PathDefault::nines")]
struct PathDefault(u8, #[korvo(default)] u8);

impl PathDefault {
    fn nines() -> Self {
        PathDefault(9, 9)
    }
}

#[test]
fn defaults_and_skipped_fields() {
    check_de(
        &[Map { len: None }, Str("required"), Bool(true), MapEnd],
        Defaults {
            plain: 0,
            path: 7,
            skipped: String::new(),
            gone: Vec::new(),
            required: true,
        },
    );
    // A skipped field's key is an unknown key, and is skipped.
    check_de(
        &[
            Map { len: None },
            Str("skipped"),
            Str("ignored"),
            Str("path"),
            U8(1),
            Str("plain"),
            U8(2),
            Str("required"),
            Bool(false),
            MapEnd,
        ],
        Defaults {
            plain: 2,
            path: 1,
            skipped: String::new(),
            gone: Vec::new(),
            required: false,
        },
    );
    check_de_error::<Defaults>(&[Map { len: None }, MapEnd], "missing field `required`");
    // In a sequence a skipped field takes no element.
    check_de(
        &[Seq { len: None }, U8(1), U8(2), Bool(true), SeqEnd],
        Defaults {
            plain: 1,
            path: 2,
            skipped: String::new(),
            gone: Vec::new(),
            required: true,
        },
    );
    check_de(
        &[Map { len: None }, Str("a"), U8(1), MapEnd],
        WholeDefault {
            a: 1,
            b: "b".into(),
        },
    );
    check_de(
        &[Seq { len: None }, SeqEnd],
        WholeDefault {
            a: 9,
            b: "b".into(),
        },
    );
    check_de(&[Seq { len: None }, U8(1), SeqEnd], PathDefault(1, 0));
    check_de(&[Seq { len: None }, SeqEnd], PathDefault(9, 0));
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(deny_unknown_fields, rename_all = "camelCase")]
struct Strict {
    first_name: u8,
    #[korvo(alias = "surname", alias = "family")]
    last_name: u8,
    #[korvo(rename = "AGE")]
    age: u8,
    #[korvo(rename(deserialize = "in"), alias = "inn")]
    inside: u8,
}

#[test]
fn names_aliases_and_unknown_fields() {
    let read = |last: &'static str| -> &'static [Event] {
        vec![
            Map { len: None },
            Str("firstName"),
            U8(1),
            Str(last),
            U8(2),
            Str("AGE"),
            U8(3),
            Str("in"),
            U8(4),
            MapEnd,
        ]
        .leak()
    };
    let expected = || Strict {
        first_name: 1,
        last_name: 2,
        age: 3,
        inside: 4,
    };
    for last in ["lastName", "surname", "family"] {
        check_de(read(last), expected());
    }
    // A field's name and aliases are listed in byte order.
    check_de_error::<Strict>(
        read("last_name"),
        "unknown field `last_name`, expected one of `firstName`, `family`, `lastName`, `surname`, `AGE`, `in`, `inn`",
    );
    check_de_error::<Strict>(
        &[
            Map { len: None },
            Str("inn"),
            U8(1),
            Str("in"),
            U8(2),
            MapEnd,
        ],
        "duplicate field `in`",
    );
    check_de_error::<Strict>(
        &[Map { len: None }, U64(4), U8(1), MapEnd],
        "invalid value: integer `4`, expected field index 0 <= i < 4",
    );
}

#[derive(Deserialize, Debug, PartialEq)]
struct Borrowing<'a> {
    text: &'a str,
    bytes: &'a [u8],
    #[korvo(borrow)]
    cow: Cow<'a, str>,
    owned_cow: Cow<'a, str>,
    #[korvo(borrow)]
    nested: Option<Inner<'a>>,
}

#[derive(Deserialize, Debug, PartialEq)]
struct Inner<'b> {
    #[korvo(borrow)]
    word: Cow<'b, str>,
}

#[test]
fn borrowed_fields() {
    let value: Borrowing<'static> = {
        let events: &'static [Event] = &[
            Map { len: None },
            Str("text"),
            BorrowedStr("t"),
            Str("bytes"),
            BorrowedBytes(b"b"),
            Str("cow"),
            BorrowedStr("c"),
            Str("owned_cow"),
            BorrowedStr("o"),
            Str("nested"),
            Event::Some,
            Map { len: None },
            Str("word"),
            Event::String("w"),
            MapEnd,
            MapEnd,
        ];
        let expected = Borrowing {
            text: "t",
            bytes: b"b",
            cow: Cow::Borrowed("c"),
            owned_cow: Cow::Owned("o".into()),
            nested: Some(Inner {
                word: Cow::Owned("w".into()),
            }),
        };
        check_de(events, expected);
        korvo_check_read(events)
    };
    assert!(matches!(value.cow, Cow::Borrowed("c")));
    assert!(matches!(value.owned_cow, Cow::Owned(_)));
    assert!(matches!(value.nested.unwrap().word, Cow::Owned(_)));
    check_de_error::<Borrowing>(
        &[Map { len: None }, Str("text"), Str("t"), MapEnd],
        "invalid type: string \"t\", expected a borrowed string",
    );
}

// `check_de` compares by value, which cannot tell borrowed from owned.
fn korvo_check_read<T: korvo::Deserialize<'static>>(events: &'static [Event]) -> T {
    korvo_check::read(events).unwrap()
}

#[derive(Deserialize, Debug, PartialEq)]
struct Generic<T, U: Default> {
    t: T,
    #[korvo(default)]
    u: U,
    #[korvo(skip)]
    p: PhantomData<fn() -> U>,
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(bound = "T: korvo::Deserialize<'de> + Copy")]
struct Bounded<T> {
    value: T,
}

#[test]
fn generic_structs() {
    check_de(
        &[Map { len: None }, Str("t"), Str("x"), MapEnd],
        Generic::<String, u8> {
            t: "x".into(),
            u: 0,
            p: PhantomData,
        },
    );
    check_de(
        &[Map { len: None }, Str("value"), U8(5), MapEnd],
        Bounded { value: 5u8 },
    );
}

#[derive(Deserialize, Debug, PartialEq)]
struct Flat {
    id: u8,
    #[korvo(flatten)]
    point: Point,
    #[korvo(flatten)]
    rest: BTreeMap<String, u8>,
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(deny_unknown_fields)]
struct FlatStrict {
    id: u8,
    #[korvo(flatten)]
    point: Point,
}

#[derive(Deserialize, Debug, PartialEq)]
struct FlatOptional {
    #[korvo(flatten)]
    point: Option<Point>,
}

#[test]
fn flattened_fields() {
    let events: &'static [Event] = &[
        Map { len: None },
        Str("x"),
        U8(1),
        Str("id"),
        U8(2),
        Str("extra"),
        U8(3),
        MapEnd,
    ];
    check_de(
        events,
        Flat {
            id: 2,
            point: Point { x: 1, y: None },
            rest: [("extra".to_string(), 3)].into_iter().collect(),
        },
    );
    check_de_error::<FlatStrict>(events, "unknown field `extra`");
    check_de(
        &[Map { len: None }, Str("id"), U8(2), Str("x"), U8(1), MapEnd],
        FlatStrict {
            id: 2,
            point: Point { x: 1, y: None },
        },
    );
    check_de(
        events,
        FlatOptional {
            point: Some(Point { x: 1, y: None }),
        },
    );
    check_de_error::<FlatStrict>(
        &[Map { len: None }, Str("id"), U8(2), MapEnd],
        "missing field `x`",
    );
}

fn hex<'de, D: korvo::Deserializer<'de>>(d: D) -> Result<u32, D::Error> {
    let text = <String as korvo::Deserialize>::deserialize(d)?;
    u32::from_str_radix(&text, 16).map_err(korvo::de::Error::custom)
}

mod hex_mod {
    pub fn deserialize<'de, D: korvo::Deserializer<'de>>(d: D) -> Result<u32, D::Error> {
        super::hex(d)
    }
}

#[derive(Deserialize, Debug, PartialEq)]
struct With {
    #[korvo(deserialize_with = "hex")]
    a: u32,
    #[korvo(with = "hex_mod")]
    b: u32,
}

#[derive(Deserialize, Debug, PartialEq)]
struct WithNewtype(#[korvo(deserialize_with = "hex")] u32);

#[test]
fn deserialize_with_fields() {
    check_de(
        &[
            Map { len: None },
            Str("a"),
            Str("ff"),
            Str("b"),
            Str("10"),
            MapEnd,
        ],
        With { a: 255, b: 16 },
    );
    check_de(
        &[Seq { len: None }, Str("1"), Str("2"), SeqEnd],
        With { a: 1, b: 2 },
    );
    check_de_error::<With>(
        &[Map { len: None }, Str("a"), Str("zz"), MapEnd],
        "invalid digit found in string",
    );
    check_de_error::<With>(
        &[Map { len: None }, Str("a"), Str("1"), MapEnd],
        "missing field `b`",
    );
    check_de(
        &[
            NewtypeStruct {
                name: "WithNewtype",
            },
            Str("a"),
        ],
        WithNewtype(10),
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(deny_unknown_fields)]
struct AllSkipped {
    #[korvo(skip)]
    hidden: u8,
}

#[derive(Deserialize, Debug, PartialEq)]
struct NothingTaken {
    #[korvo(skip)]
    hidden: u8,
}

#[test]
fn structs_without_taken_fields() {
    check_de(&[Map { len: None }, MapEnd], AllSkipped { hidden: 0 });
    check_de_error::<AllSkipped>(
        &[Map { len: None }, Str("hidden"), U8(1), MapEnd],
        "unknown field `hidden`, there are none",
    );
    check_de(
        &[
            Map { len: None },
            Str("hidden"),
            U8(1),
            Str("x"),
            U8(2),
            MapEnd,
        ],
        NothingTaken { hidden: 0 },
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(bound(deserialize = "T: korvo::Deserialize<'de> + Default"))]
struct WithLifetime<'a, T> {
    name: &'a str,
    #[korvo(default)]
    value: T,
    list: Vec<&'a str>,
}

#[test]
fn lifetimes_and_explicit_bounds() {
    let value: WithLifetime<'static, u8> = korvo_check::read(&[
        Map { len: None },
        Str("name"),
        BorrowedStr("n"),
        Str("list"),
        Seq { len: None },
        BorrowedStr("a"),
        SeqEnd,
        MapEnd,
    ])
    .unwrap();
    assert_eq!(
        value,
        WithLifetime {
            name: "n",
            value: 0,
            list: vec!["a"],
        }
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(tag = "type")]
enum Kind {
    Circle { r: u8 },
    Dot,
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(untagged)]
enum Either {
    Named { name: String },
    Numbered { number: u8 },
}

#[derive(Deserialize, Debug, PartialEq)]
struct FlatEnums {
    id: u8,
    #[korvo(flatten)]
    kind: Kind,
    #[korvo(flatten)]
    either: Either,
}

#[test]
fn flattened_tagged_and_untagged_enums() {
    check_de(
        &[
            Map { len: None },
            Str("type"),
            Str("Circle"),
            Str("id"),
            U8(1),
            Str("r"),
            U8(2),
            Str("number"),
            U8(3),
            MapEnd,
        ],
        FlatEnums {
            id: 1,
            kind: Kind::Circle { r: 2 },
            either: Either::Numbered { number: 3 },
        },
    );
    check_de(
        &[
            Map { len: None },
            Str("id"),
            U8(1),
            Str("type"),
            Str("Dot"),
            Str("name"),
            Str("n"),
            MapEnd,
        ],
        FlatEnums {
            id: 1,
            kind: Kind::Dot,
            either: Either::Named { name: "n".into() },
        },
    );
    check_de_error::<FlatEnums>(
        &[
            Map { len: None },
            Str("id"),
            U8(1),
            Str("name"),
            Str("n"),
            MapEnd,
        ],
        "missing field `type`",
    );
}
