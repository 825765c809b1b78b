//! Enum bodies in the four tagging styles, trailing untagged variants,
//! skipped variants and variant-level `serialize_with`.

#![deny(warnings)]

use std::collections::BTreeMap;

use korvo_check::Event::*;
use korvo_check::{check_ser, check_ser_error, variant_indices, Event};
use korvo_derive::Serialize;

#[derive(Default)]
struct NotSerialize;

fn is_zero(v: &u8) -> bool {
    *v == 0
}

fn as_hex<S: korvo::Serializer>(v: &u32, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str(&format!("{:x}", v))
}

/// The variant-level function gets every field by reference.
fn sum<S: korvo::Serializer>(a: &u8, b: &u8, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_u16(u16::from(*a) + u16::from(*b))
}

fn as_struct<S: korvo::Serializer>(v: &u8, s: S) -> Result<S::Ok, S::Error> {
    use korvo::ser::SerializeStruct;
    let mut state = s.serialize_struct("Wrapped", 1)?;
    state.serialize_field("v", v)?;
    state.end()
}

fn nothing<S: korvo::Serializer>(s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str("nothing")
}

#[derive(Serialize)]
struct Inner {
    b: u8,
}

#[derive(Serialize)]
#[allow(dead_code)]
enum External {
    Unit,
    Newtype(u8),
    Tuple(u8, &'static str),
    Struct {
        a: u8,
        b: bool,
    },
    EmptyTuple(),
    EmptyStruct {},
    #[korvo(skip_serializing)]
    Hidden(NotSerialize),
    #[korvo(rename = "renamed")]
    Renamed,
    NewtypeSkipped(#[korvo(skip_serializing)] NotSerialize),
    TupleSkips(
        u8,
        #[korvo(skip_serializing)] u8,
        #[korvo(skip_serializing_if = "is_zero")] u8,
    ),
    StructSkips {
        #[korvo(skip_serializing_if = "Option::is_none")]
        o: Option<u8>,
        #[korvo(skip_serializing)]
        _s: NotSerialize,
    },
    #[korvo(serialize_with = "sum")]
    With(u8, u8),
    NewtypeWith(#[korvo(serialize_with = "as_hex")] u32),
    Flat {
        a: u8,
        #[korvo(flatten)]
        inner: Inner,
    },
    #[korvo(skip_serializing)]
    HiddenStruct {
        _x: NotSerialize,
    },
}

#[test]
fn externally_tagged() {
    let ext = "External";
    let cases: Vec<(External, Vec<Event>, u32)> = vec![
        (
            External::Unit,
            vec![UnitVariant {
                name: ext,
                variant: "Unit",
            }],
            0,
        ),
        (
            External::Newtype(1),
            vec![
                NewtypeVariant {
                    name: ext,
                    variant: "Newtype",
                },
                U8(1),
            ],
            1,
        ),
        (
            External::Tuple(1, "x"),
            vec![
                TupleVariant {
                    name: ext,
                    variant: "Tuple",
                    len: 2,
                },
                U8(1),
                Str("x"),
                TupleVariantEnd,
            ],
            2,
        ),
        (
            External::Struct { a: 1, b: true },
            vec![
                StructVariant {
                    name: ext,
                    variant: "Struct",
                    len: 2,
                },
                Str("a"),
                U8(1),
                Str("b"),
                Bool(true),
                StructVariantEnd,
            ],
            3,
        ),
        (
            External::EmptyTuple(),
            vec![
                TupleVariant {
                    name: ext,
                    variant: "EmptyTuple",
                    len: 0,
                },
                TupleVariantEnd,
            ],
            4,
        ),
        (
            External::EmptyStruct {},
            vec![
                StructVariant {
                    name: ext,
                    variant: "EmptyStruct",
                    len: 0,
                },
                StructVariantEnd,
            ],
            5,
        ),
        (
            External::Renamed,
            vec![UnitVariant {
                name: ext,
                variant: "renamed",
            }],
            7,
        ),
        (
            External::NewtypeSkipped(NotSerialize),
            vec![UnitVariant {
                name: ext,
                variant: "NewtypeSkipped",
            }],
            8,
        ),
        (
            External::TupleSkips(1, 2, 3),
            vec![
                TupleVariant {
                    name: ext,
                    variant: "TupleSkips",
                    len: 2,
                },
                U8(1),
                U8(3),
                TupleVariantEnd,
            ],
            9,
        ),
        (
            External::TupleSkips(1, 2, 0),
            vec![
                TupleVariant {
                    name: ext,
                    variant: "TupleSkips",
                    len: 1,
                },
                U8(1),
                TupleVariantEnd,
            ],
            9,
        ),
        (
            External::StructSkips {
                o: Option::Some(4),
                _s: NotSerialize,
            },
            vec![
                StructVariant {
                    name: ext,
                    variant: "StructSkips",
                    len: 1,
                },
                Str("o"),
                Some,
                U8(4),
                StructVariantEnd,
            ],
            10,
        ),
        (
            External::StructSkips {
                o: Option::None,
                _s: NotSerialize,
            },
            vec![
                StructVariant {
                    name: ext,
                    variant: "StructSkips",
                    len: 0,
                },
                StructVariantEnd,
            ],
            10,
        ),
        (
            External::With(2, 3),
            vec![
                NewtypeVariant {
                    name: ext,
                    variant: "With",
                },
                U16(5),
            ],
            11,
        ),
        (
            External::NewtypeWith(255),
            vec![
                NewtypeVariant {
                    name: ext,
                    variant: "NewtypeWith",
                },
                Str("ff"),
            ],
            12,
        ),
        (
            External::Flat {
                a: 1,
                inner: Inner { b: 2 },
            },
            vec![
                NewtypeVariant {
                    name: ext,
                    variant: "Flat",
                },
                Map { len: Option::None },
                Str("a"),
                U8(1),
                Str("b"),
                U8(2),
                MapEnd,
            ],
            13,
        ),
    ];
    for (value, expected, index) in &cases {
        check_ser(value, expected);
        assert_eq!(variant_indices(value), [*index]);
    }
    check_ser_error(
        &External::Hidden(NotSerialize),
        &[],
        "the enum variant External::Hidden cannot be serialized",
    );
    check_ser_error(
        &External::HiddenStruct { _x: NotSerialize },
        &[],
        "the enum variant External::HiddenStruct cannot be serialized",
    );
}

#[derive(Serialize)]
#[korvo(tag = "type", rename_all = "snake_case")]
#[allow(dead_code)]
enum Internal {
    UnitVariant,
    Newtype(Inner),
    NewtypeMap(BTreeMap<&'static str, u8>),
    NewtypeUnit(()),
    NewtypePrimitive(u8),
    Struct {
        a: u8,
    },
    EmptyStruct {},
    StructSkips {
        #[korvo(skip_serializing)]
        _a: u8,
    },
    Flat {
        a: u8,
        #[korvo(flatten)]
        inner: Inner,
    },
    NewtypeSkipped(#[korvo(skip_serializing)] NotSerialize),
    #[korvo(serialize_with = "as_struct")]
    With(u8),
    NewtypeWith(#[korvo(serialize_with = "as_struct")] u8),
    #[korvo(skip_serializing)]
    Hidden,
}

#[test]
fn internally_tagged() {
    let cases: Vec<(Internal, Vec<Event>)> = vec![
        (
            Internal::UnitVariant,
            vec![
                Struct {
                    name: "Internal",
                    len: 1,
                },
                Str("type"),
                Str("unit_variant"),
                StructEnd,
            ],
        ),
        (
            Internal::Newtype(Inner { b: 1 }),
            vec![
                Struct {
                    name: "Inner",
                    len: 2,
                },
                Str("type"),
                Str("newtype"),
                Str("b"),
                U8(1),
                StructEnd,
            ],
        ),
        (
            Internal::NewtypeMap([("k", 2)].into_iter().collect()),
            vec![
                Map {
                    len: Option::Some(2),
                },
                Str("type"),
                Str("newtype_map"),
                Str("k"),
                U8(2),
                MapEnd,
            ],
        ),
        (
            Internal::NewtypeUnit(()),
            vec![
                Map {
                    len: Option::Some(1),
                },
                Str("type"),
                Str("newtype_unit"),
                MapEnd,
            ],
        ),
        (
            Internal::Struct { a: 1 },
            vec![
                Struct {
                    name: "Internal",
                    len: 2,
                },
                Str("type"),
                Str("struct"),
                Str("a"),
                U8(1),
                StructEnd,
            ],
        ),
        (
            Internal::EmptyStruct {},
            vec![
                Struct {
                    name: "Internal",
                    len: 1,
                },
                Str("type"),
                Str("empty_struct"),
                StructEnd,
            ],
        ),
        (
            Internal::StructSkips { _a: 1 },
            vec![
                Struct {
                    name: "Internal",
                    len: 1,
                },
                Str("type"),
                Str("struct_skips"),
                StructEnd,
            ],
        ),
        (
            Internal::Flat {
                a: 1,
                inner: Inner { b: 2 },
            },
            vec![
                Map { len: Option::None },
                Str("type"),
                Str("flat"),
                Str("a"),
                U8(1),
                Str("b"),
                U8(2),
                MapEnd,
            ],
        ),
        (
            Internal::NewtypeSkipped(NotSerialize),
            vec![
                Struct {
                    name: "Internal",
                    len: 1,
                },
                Str("type"),
                Str("newtype_skipped"),
                StructEnd,
            ],
        ),
        (
            Internal::With(3),
            vec![
                Struct {
                    name: "Wrapped",
                    len: 2,
                },
                Str("type"),
                Str("with"),
                Str("v"),
                U8(3),
                StructEnd,
            ],
        ),
        (
            Internal::NewtypeWith(4),
            vec![
                Struct {
                    name: "Wrapped",
                    len: 2,
                },
                Str("type"),
                Str("newtype_with"),
                Str("v"),
                U8(4),
                StructEnd,
            ],
        ),
    ];
    for (value, expected) in &cases {
        check_ser(value, expected);
    }
    // The message names the Rust identifiers, not the serialized names.
    check_ser_error(
        &Internal::NewtypePrimitive(5),
        &[],
        "cannot serialize tagged newtype variant Internal::NewtypePrimitive containing an integer",
    );
    check_ser_error(
        &Internal::Hidden,
        &[],
        "the enum variant Internal::Hidden cannot be serialized",
    );
}

#[derive(Serialize)]
#[korvo(tag = "t", content = "c")]
#[allow(dead_code)]
enum Adjacent {
    Unit,
    Newtype(u8),
    Tuple(u8, u8),
    Struct {
        a: u8,
    },
    EmptyTuple(),
    NewtypeSkipped(#[korvo(skip_serializing)] NotSerialize),
    TupleSkips(u8, #[korvo(skip_serializing)] NotSerialize),
    #[korvo(serialize_with = "sum")]
    With(u8, u8),
    #[korvo(serialize_with = "nothing")]
    UnitWith,
    NewtypeWith(#[korvo(serialize_with = "as_hex")] u32),
    #[korvo(rename = "flat")]
    Flat {
        a: u8,
        #[korvo(flatten)]
        inner: Inner,
    },
}

fn adjacent(variant: &'static str, content: &[Event]) -> Vec<Event> {
    let mut events = vec![
        Struct {
            name: "Adjacent",
            len: if content.is_empty() { 1 } else { 2 },
        },
        Str("t"),
        UnitVariant {
            name: "Adjacent",
            variant,
        },
    ];
    if !content.is_empty() {
        events.push(Str("c"));
        events.extend_from_slice(content);
    }
    events.push(StructEnd);
    events
}

#[test]
fn adjacently_tagged() {
    let cases: Vec<(Adjacent, Vec<Event>, u32)> = vec![
        (Adjacent::Unit, adjacent("Unit", &[]), 0),
        (Adjacent::Newtype(1), adjacent("Newtype", &[U8(1)]), 1),
        (
            Adjacent::Tuple(1, 2),
            adjacent("Tuple", &[Tuple { len: 2 }, U8(1), U8(2), TupleEnd]),
            2,
        ),
        (
            Adjacent::Struct { a: 1 },
            adjacent(
                "Struct",
                &[
                    Struct {
                        name: "Struct",
                        len: 1,
                    },
                    Str("a"),
                    U8(1),
                    StructEnd,
                ],
            ),
            3,
        ),
        (
            Adjacent::EmptyTuple(),
            adjacent("EmptyTuple", &[Tuple { len: 0 }, TupleEnd]),
            4,
        ),
        (
            Adjacent::NewtypeSkipped(NotSerialize),
            adjacent("NewtypeSkipped", &[]),
            5,
        ),
        (
            Adjacent::TupleSkips(1, NotSerialize),
            adjacent("TupleSkips", &[Tuple { len: 1 }, U8(1), TupleEnd]),
            6,
        ),
        (Adjacent::With(2, 3), adjacent("With", &[U16(5)]), 7),
        (
            Adjacent::UnitWith,
            adjacent("UnitWith", &[Str("nothing")]),
            8,
        ),
        (
            Adjacent::NewtypeWith(10),
            adjacent("NewtypeWith", &[Str("a")]),
            9,
        ),
        (
            Adjacent::Flat {
                a: 1,
                inner: Inner { b: 2 },
            },
            adjacent(
                "flat",
                &[
                    Map { len: Option::None },
                    Str("a"),
                    U8(1),
                    Str("b"),
                    U8(2),
                    MapEnd,
                ],
            ),
            10,
        ),
    ];
    for (value, expected, index) in &cases {
        check_ser(value, expected);
        assert_eq!(variant_indices(value), [*index]);
    }
}

#[derive(Serialize)]
#[korvo(untagged)]
#[allow(dead_code)]
enum Untagged {
    Unit,
    Newtype(u8),
    Tuple(u8, &'static str),
    Struct {
        a: u8,
    },
    Flat {
        a: u8,
        #[korvo(flatten)]
        inner: Inner,
    },
    NewtypeSkipped(#[korvo(skip_serializing)] NotSerialize),
    #[korvo(serialize_with = "sum")]
    With(u8, u8),
    NewtypeWith(#[korvo(serialize_with = "as_hex")] u32),
    StructSkips {
        #[korvo(skip_serializing_if = "is_zero")]
        a: u8,
    },
}

#[test]
fn untagged() {
    let cases: Vec<(Untagged, Vec<Event>)> = vec![
        (Untagged::Unit, vec![Unit]),
        (Untagged::Newtype(1), vec![U8(1)]),
        (
            Untagged::Tuple(1, "x"),
            vec![Tuple { len: 2 }, U8(1), Str("x"), TupleEnd],
        ),
        (
            Untagged::Struct { a: 1 },
            vec![
                Struct {
                    name: "Untagged",
                    len: 1,
                },
                Str("a"),
                U8(1),
                StructEnd,
            ],
        ),
        (
            Untagged::Flat {
                a: 1,
                inner: Inner { b: 2 },
            },
            vec![
                Map { len: Option::None },
                Str("a"),
                U8(1),
                Str("b"),
                U8(2),
                MapEnd,
            ],
        ),
        (Untagged::NewtypeSkipped(NotSerialize), vec![Unit]),
        (Untagged::With(1, 1), vec![U16(2)]),
        (Untagged::NewtypeWith(11), vec![Str("b")]),
        (
            Untagged::StructSkips { a: 0 },
            vec![
                Struct {
                    name: "Untagged",
                    len: 0,
                },
                StructEnd,
            ],
        ),
        (
            Untagged::StructSkips { a: 3 },
            vec![
                Struct {
                    name: "Untagged",
                    len: 1,
                },
                Str("a"),
                U8(3),
                StructEnd,
            ],
        ),
    ];
    for (value, expected) in &cases {
        check_ser(value, expected);
        assert!(variant_indices(value).is_empty());
    }
}

#[derive(Serialize)]
enum ExternalThenUntagged {
    Known(u8),
    #[korvo(untagged)]
    Other(&'static str),
    #[korvo(untagged)]
    Pair(u8, u8),
}

#[derive(Serialize)]
#[korvo(tag = "type")]
enum InternalThenUntagged {
    Known {
        a: u8,
    },
    #[korvo(untagged)]
    Other(u8),
}

#[derive(Serialize)]
#[korvo(tag = "t", content = "c")]
enum AdjacentThenUntagged {
    Known(u8),
    #[korvo(untagged)]
    Other {
        a: u8,
    },
}

#[test]
fn trailing_untagged_variants() {
    check_ser(
        &ExternalThenUntagged::Known(1),
        &[
            NewtypeVariant {
                name: "ExternalThenUntagged",
                variant: "Known",
            },
            U8(1),
        ],
    );
    check_ser(&ExternalThenUntagged::Other("x"), &[Str("x")]);
    check_ser(
        &ExternalThenUntagged::Pair(1, 2),
        &[Tuple { len: 2 }, U8(1), U8(2), TupleEnd],
    );
    check_ser(
        &InternalThenUntagged::Known { a: 1 },
        &[
            Struct {
                name: "InternalThenUntagged",
                len: 2,
            },
            Str("type"),
            Str("Known"),
            Str("a"),
            U8(1),
            StructEnd,
        ],
    );
    check_ser(&InternalThenUntagged::Other(2), &[U8(2)]);
    check_ser(
        &AdjacentThenUntagged::Known(1),
        &[
            Struct {
                name: "AdjacentThenUntagged",
                len: 2,
            },
            Str("t"),
            UnitVariant {
                name: "AdjacentThenUntagged",
                variant: "Known",
            },
            Str("c"),
            U8(1),
            StructEnd,
        ],
    );
    check_ser(
        &AdjacentThenUntagged::Other { a: 3 },
        &[
            Struct {
                name: "AdjacentThenUntagged",
                len: 1,
            },
            Str("a"),
            U8(3),
            StructEnd,
        ],
    );
}

#[derive(Clone, Serialize)]
#[korvo(into = "u8")]
enum Level {
    Low,
    High,
}

impl From<Level> for u8 {
    fn from(level: Level) -> u8 {
        match level {
            Level::Low => 1,
            Level::High => 9,
        }
    }
}

#[derive(Serialize)]
enum Empty {}

fn is_serialize<T: korvo::Serialize>() {}

#[test]
fn into_and_empty_enums() {
    check_ser(
        &[Level::Low, Level::High],
        &[Tuple { len: 2 }, U8(1), U8(9), TupleEnd],
    );
    // An enum without variants has no value to record; that it implements
    // the trait at all is the check.
    is_serialize::<Empty>();
}

fn is_none_inner(v: &Option<Inner>) -> bool {
    v.is_none()
}

#[derive(Serialize)]
enum FieldLevel {
    Tuple(u8, #[korvo(serialize_with = "as_hex")] u32),
    Struct {
        #[korvo(serialize_with = "as_hex", skip_serializing_if = "is_zero_u32")]
        h: u32,
        #[korvo(flatten, skip_serializing_if = "is_none_inner")]
        inner: Option<Inner>,
    },
}

fn is_zero_u32(v: &u32) -> bool {
    *v == 0
}

#[test]
fn field_attributes_inside_variants() {
    check_ser(
        &FieldLevel::Tuple(1, 255),
        &[
            TupleVariant {
                name: "FieldLevel",
                variant: "Tuple",
                len: 2,
            },
            U8(1),
            Str("ff"),
            TupleVariantEnd,
        ],
    );
    check_ser(
        &FieldLevel::Struct {
            h: 10,
            inner: Option::Some(Inner { b: 1 }),
        },
        &[
            NewtypeVariant {
                name: "FieldLevel",
                variant: "Struct",
            },
            Map { len: Option::None },
            Str("h"),
            Str("a"),
            Str("b"),
            U8(1),
            MapEnd,
        ],
    );
    check_ser(
        &FieldLevel::Struct {
            h: 0,
            inner: Option::None,
        },
        &[
            NewtypeVariant {
                name: "FieldLevel",
                variant: "Struct",
            },
            Map { len: Option::None },
            MapEnd,
        ],
    );
}

#[derive(Serialize)]
#[korvo(rename = "Ext2")]
enum RenamedExternal {
    #[korvo(rename = "s")]
    Struct { a: u8 },
}

#[derive(Serialize)]
#[korvo(rename = "Int2", tag = "k")]
enum RenamedInternal {
    #[korvo(rename(serialize = "s"))]
    Struct { a: u8 },
}

#[derive(Serialize)]
#[korvo(rename = "Adj2", tag = "k", content = "v")]
enum RenamedAdjacent {
    #[korvo(rename = "s")]
    Struct { a: u8 },
}

#[derive(Serialize)]
#[korvo(rename = "Unt2", untagged)]
enum RenamedUntagged {
    #[korvo(rename = "s")]
    Struct { a: u8 },
}

// Struct variants are named after the container, except as the content of
// an adjacently tagged enum, where the variant's own name is used.
#[test]
fn renamed_containers_and_variants_in_each_style() {
    let fields = [Str("a"), U8(1)];
    let with = |open: Event, close: Event| -> Vec<Event> {
        std::iter::once(open)
            .chain(fields)
            .chain(std::iter::once(close))
            .collect()
    };
    check_ser(
        &RenamedExternal::Struct { a: 1 },
        &with(
            StructVariant {
                name: "Ext2",
                variant: "s",
                len: 1,
            },
            StructVariantEnd,
        ),
    );
    check_ser(
        &RenamedInternal::Struct { a: 1 },
        &[
            Struct {
                name: "Int2",
                len: 2,
            },
            Str("k"),
            Str("s"),
            Str("a"),
            U8(1),
            StructEnd,
        ],
    );
    let mut adjacent = vec![
        Struct {
            name: "Adj2",
            len: 2,
        },
        Str("k"),
        UnitVariant {
            name: "Adj2",
            variant: "s",
        },
        Str("v"),
    ];
    adjacent.extend(with(Struct { name: "s", len: 1 }, StructEnd));
    adjacent.push(StructEnd);
    check_ser(&RenamedAdjacent::Struct { a: 1 }, &adjacent);
    check_ser(
        &RenamedUntagged::Struct { a: 1 },
        &with(
            Struct {
                name: "Unt2",
                len: 1,
            },
            StructEnd,
        ),
    );
}
