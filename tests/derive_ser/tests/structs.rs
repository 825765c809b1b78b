//! Struct shapes and field attributes, checked as recorded events.

#![deny(warnings)]

use std::collections::BTreeMap;
use std::marker::PhantomData;

use korvo_check::Event::*;
use korvo_check::{check_ser, check_ser_error, Event};
use korvo_derive::Serialize;

/// A field type with no `Serialize`: where it appears, the derive must not
/// need it.
#[derive(Clone, Default)]
struct NotSerialize;

fn is_zero(v: &u32) -> bool {
    *v == 0
}

fn as_hex<S: korvo::Serializer>(v: &u32, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str(&format!("{:x}", v))
}

mod hex {
    pub fn serialize<S: korvo::Serializer>(v: &u32, s: S) -> Result<S::Ok, S::Error> {
        super::as_hex(v, s)
    }
}

#[derive(Serialize)]
struct Marker;

#[derive(Serialize)]
struct Newtype(u8);

#[derive(Serialize)]
struct Couple(u8, &'static str);

#[derive(Serialize)]
struct EmptyTuple();

#[derive(Serialize)]
struct Named {
    a: u8,
    b: &'static str,
}

#[derive(Serialize)]
struct EmptyNamed {}

#[test]
fn shapes() {
    check_ser(&Marker, &[UnitStruct { name: "Marker" }]);
    check_ser(&Newtype(5), &[NewtypeStruct { name: "Newtype" }, U8(5)]);
    check_ser(
        &Couple(1, "x"),
        &[
            TupleStruct {
                name: "Couple",
                len: 2,
            },
            U8(1),
            Str("x"),
            TupleStructEnd,
        ],
    );
    check_ser(
        &EmptyTuple(),
        &[
            TupleStruct {
                name: "EmptyTuple",
                len: 0,
            },
            TupleStructEnd,
        ],
    );
    check_ser(
        &Named { a: 1, b: "y" },
        &[
            Struct {
                name: "Named",
                len: 2,
            },
            Str("a"),
            U8(1),
            Str("b"),
            Str("y"),
            StructEnd,
        ],
    );
    check_ser(
        &EmptyNamed {},
        &[
            Struct {
                name: "EmptyNamed",
                len: 0,
            },
            StructEnd,
        ],
    );
}

#[derive(Serialize)]
#[korvo(rename = "Renamed", rename_all = "camelCase")]
struct Names {
    first_name: u8,
    #[korvo(rename = "LAST")]
    last_name: u8,
    #[korvo(rename(serialize = "ser_side", deserialize = "de_side"))]
    sided: u8,
    r#type: u8,
}

#[test]
fn names_of_container_and_fields() {
    check_ser(
        &Names {
            first_name: 1,
            last_name: 2,
            sided: 3,
            r#type: 4,
        },
        &[
            Struct {
                name: "Renamed",
                len: 4,
            },
            Str("firstName"),
            U8(1),
            Str("LAST"),
            U8(2),
            Str("ser_side"),
            U8(3),
            Str("type"),
            U8(4),
            StructEnd,
        ],
    );
}

#[derive(Serialize)]
struct Sparse {
    a: u8,
    #[korvo(skip_serializing)]
    _b: NotSerialize,
    #[korvo(skip)]
    _c: NotSerialize,
    #[korvo(skip_serializing_if = "Option::is_none")]
    d: Option<u8>,
    #[korvo(skip_serializing_if = "Vec::is_empty")]
    e: Vec<u8>,
}

#[test]
fn skipped_fields_are_left_out_of_events_and_length() {
    let sparse = |d, e| Sparse {
        a: 1,
        _b: NotSerialize,
        _c: NotSerialize,
        d,
        e,
    };
    let cases: [(Sparse, &[Event]); 4] = [
        (
            sparse(Option::Some(2), vec![3]),
            &[
                Struct {
                    name: "Sparse",
                    len: 3,
                },
                Str("a"),
                U8(1),
                Str("d"),
                Some,
                U8(2),
                Str("e"),
                Seq {
                    len: Option::Some(1),
                },
                U8(3),
                SeqEnd,
                StructEnd,
            ],
        ),
        (
            sparse(Option::None, vec![3]),
            &[
                Struct {
                    name: "Sparse",
                    len: 2,
                },
                Str("a"),
                U8(1),
                Str("e"),
                Seq {
                    len: Option::Some(1),
                },
                U8(3),
                SeqEnd,
                StructEnd,
            ],
        ),
        (
            sparse(Option::Some(2), vec![]),
            &[
                Struct {
                    name: "Sparse",
                    len: 2,
                },
                Str("a"),
                U8(1),
                Str("d"),
                Some,
                U8(2),
                StructEnd,
            ],
        ),
        (
            sparse(Option::None, vec![]),
            &[
                Struct {
                    name: "Sparse",
                    len: 1,
                },
                Str("a"),
                U8(1),
                StructEnd,
            ],
        ),
    ];
    for (value, expected) in &cases {
        check_ser(value, expected);
    }
}

#[derive(Serialize)]
struct AllSkipped {
    #[korvo(skip_serializing)]
    _a: u8,
}

#[derive(Serialize)]
struct TupleSkips(
    u8,
    #[korvo(skip_serializing)] NotSerialize,
    #[korvo(skip_serializing_if = "is_zero")] u32,
);

#[derive(Serialize)]
#[allow(dead_code)] // nothing reads the skipped fields
struct TupleAllSkipped(#[korvo(skip_serializing)] u8, #[korvo(skip_serializing)] u8);

#[test]
fn skips_in_tuple_structs_and_empty_results() {
    check_ser(
        &AllSkipped { _a: 1 },
        &[
            Struct {
                name: "AllSkipped",
                len: 0,
            },
            StructEnd,
        ],
    );
    check_ser(
        &TupleSkips(1, NotSerialize, 7),
        &[
            TupleStruct {
                name: "TupleSkips",
                len: 2,
            },
            U8(1),
            U32(7),
            TupleStructEnd,
        ],
    );
    check_ser(
        &TupleSkips(1, NotSerialize, 0),
        &[
            TupleStruct {
                name: "TupleSkips",
                len: 1,
            },
            U8(1),
            TupleStructEnd,
        ],
    );
    check_ser(
        &TupleAllSkipped(1, 2),
        &[
            TupleStruct {
                name: "TupleAllSkipped",
                len: 0,
            },
            TupleStructEnd,
        ],
    );
}

#[derive(Serialize)]
#[korvo(tag = "kind")]
struct Tagged {
    a: u8,
}

#[derive(Serialize)]
#[korvo(tag = "kind", rename = "T2")]
struct TaggedAllSkipped {
    #[korvo(skip_serializing)]
    _a: u8,
}

#[derive(Serialize)]
#[korvo(tag = "kind")]
struct TaggedFlat {
    a: u8,
    #[korvo(flatten)]
    inner: Inner,
}

#[test]
fn struct_tag_comes_first_and_counts() {
    check_ser(
        &Tagged { a: 1 },
        &[
            Struct {
                name: "Tagged",
                len: 2,
            },
            Str("kind"),
            Str("Tagged"),
            Str("a"),
            U8(1),
            StructEnd,
        ],
    );
    check_ser(
        &TaggedAllSkipped { _a: 1 },
        &[
            Struct { name: "T2", len: 1 },
            Str("kind"),
            Str("T2"),
            StructEnd,
        ],
    );
    check_ser(
        &TaggedFlat {
            a: 1,
            inner: Inner { b: 2, c: 3 },
        },
        &[
            Map { len: Option::None },
            Str("kind"),
            Str("TaggedFlat"),
            Str("a"),
            U8(1),
            Str("b"),
            U8(2),
            Str("c"),
            U8(3),
            MapEnd,
        ],
    );
}

#[derive(Serialize)]
struct With {
    #[korvo(serialize_with = "as_hex")]
    a: u32,
    #[korvo(with = "hex")]
    b: u32,
    #[korvo(serialize_with = "as_hex", skip_serializing_if = "is_zero")]
    c: u32,
}

#[derive(Serialize)]
struct NewtypeWith(#[korvo(serialize_with = "as_hex")] u32);

#[derive(Serialize)]
struct TupleWith(u8, #[korvo(with = "hex")] u32);

#[test]
fn serialize_with_and_with() {
    check_ser(
        &With {
            a: 255,
            b: 16,
            c: 10,
        },
        &[
            Struct {
                name: "With",
                len: 3,
            },
            Str("a"),
            Str("ff"),
            Str("b"),
            Str("10"),
            Str("c"),
            Str("a"),
            StructEnd,
        ],
    );
    check_ser(
        &With {
            a: 255,
            b: 16,
            c: 0,
        },
        &[
            Struct {
                name: "With",
                len: 2,
            },
            Str("a"),
            Str("ff"),
            Str("b"),
            Str("10"),
            StructEnd,
        ],
    );
    check_ser(
        &NewtypeWith(171),
        &[
            NewtypeStruct {
                name: "NewtypeWith",
            },
            Str("ab"),
        ],
    );
    check_ser(
        &TupleWith(1, 17),
        &[
            TupleStruct {
                name: "TupleWith",
                len: 2,
            },
            U8(1),
            Str("11"),
            TupleStructEnd,
        ],
    );
}

#[derive(Serialize)]
struct Inner {
    b: u8,
    c: u8,
}

#[derive(Serialize)]
struct Middle {
    m: u8,
    #[korvo(flatten)]
    inner: Inner,
}

#[derive(Serialize)]
struct Flat {
    a: u8,
    #[korvo(flatten)]
    middle: Middle,
    #[korvo(flatten)]
    extra: BTreeMap<&'static str, u8>,
    #[korvo(flatten)]
    maybe: Option<Inner>,
    #[korvo(flatten, skip_serializing_if = "Option::is_none")]
    skippable: Option<Inner>,
    z: u8,
}

#[derive(Serialize)]
struct FlatSkipped {
    a: u8,
    #[korvo(flatten, skip_serializing)]
    _inner: NotSerialize,
}

#[derive(Serialize)]
struct FlatPrimitive {
    a: u8,
    #[korvo(flatten)]
    n: u8,
}

#[test]
fn flatten() {
    let extra: BTreeMap<&str, u8> = [("x", 9)].into_iter().collect();
    check_ser(
        &Flat {
            a: 1,
            middle: Middle {
                m: 2,
                inner: Inner { b: 3, c: 4 },
            },
            extra,
            maybe: Option::None,
            skippable: Option::Some(Inner { b: 5, c: 6 }),
            z: 7,
        },
        &[
            Map { len: Option::None },
            Str("a"),
            U8(1),
            Str("m"),
            U8(2),
            Str("b"),
            U8(3),
            Str("c"),
            U8(4),
            Str("x"),
            U8(9),
            Str("b"),
            U8(5),
            Str("c"),
            U8(6),
            Str("z"),
            U8(7),
            MapEnd,
        ],
    );
    check_ser(
        &FlatSkipped {
            a: 1,
            _inner: NotSerialize,
        },
        &[
            Struct {
                name: "FlatSkipped",
                len: 1,
            },
            Str("a"),
            U8(1),
            StructEnd,
        ],
    );
    check_ser_error(
        &FlatPrimitive { a: 1, n: 2 },
        &[Map { len: Option::None }, Str("a"), U8(1)],
        "can only flatten structs and maps (got an integer)",
    );
}

#[derive(Serialize)]
enum Shape {
    Dot,
    Circle(u8),
    #[korvo(rename = "pair")]
    Pair(u8, &'static str),
    Rect {
        w: u8,
        #[korvo(rename = "height", skip_serializing_if = "Option::is_none")]
        h: Option<u8>,
    },
}

#[derive(Serialize)]
struct FlatShape {
    id: u8,
    #[korvo(flatten)]
    shape: Shape,
}

// A flattened externally tagged variant is one entry: its name, then its
// body (a tuple variant's as a sequence, a struct variant's as a struct
// named after the variant).
#[test]
fn flatten_externally_tagged_enum() {
    let head = [Map { len: Option::None }, Str("id"), U8(1)];
    let cases: Vec<(Shape, Vec<Event>)> = vec![
        (Shape::Dot, vec![Str("Dot"), Unit]),
        (Shape::Circle(2), vec![Str("Circle"), U8(2)]),
        (
            Shape::Pair(3, "x"),
            vec![
                Str("pair"),
                Seq {
                    len: Option::Some(2),
                },
                U8(3),
                Str("x"),
                SeqEnd,
            ],
        ),
        (
            Shape::Rect {
                w: 4,
                h: Option::Some(5),
            },
            vec![
                Str("Rect"),
                Struct {
                    name: "Rect",
                    len: 2,
                },
                Str("w"),
                U8(4),
                Str("height"),
                Some,
                U8(5),
                StructEnd,
            ],
        ),
        (
            Shape::Rect {
                w: 4,
                h: Option::None,
            },
            vec![
                Str("Rect"),
                Struct {
                    name: "Rect",
                    len: 1,
                },
                Str("w"),
                U8(4),
                StructEnd,
            ],
        ),
    ];
    for (shape, body) in cases {
        let expected: Vec<Event> = head.iter().chain(&body).chain(&[MapEnd]).copied().collect();
        check_ser(&FlatShape { id: 1, shape }, &expected);
    }
}

#[derive(Serialize)]
#[korvo(transparent)]
struct Transparent {
    inner: Inner,
}

#[derive(Serialize)]
#[korvo(transparent)]
struct TransparentTuple(u8);

#[derive(Serialize)]
#[korvo(transparent)]
struct TransparentSkips<T> {
    #[korvo(skip)]
    _marker: PhantomData<T>,
    value: &'static str,
}

#[derive(Serialize)]
#[korvo(transparent)]
struct TransparentWith {
    #[korvo(serialize_with = "as_hex")]
    value: u32,
}

#[test]
fn transparent() {
    check_ser(
        &Transparent {
            inner: Inner { b: 1, c: 2 },
        },
        &[
            Struct {
                name: "Inner",
                len: 2,
            },
            Str("b"),
            U8(1),
            Str("c"),
            U8(2),
            StructEnd,
        ],
    );
    check_ser(&TransparentTuple(3), &[U8(3)]);
    check_ser(
        &TransparentSkips::<NotSerialize> {
            _marker: PhantomData,
            value: "v",
        },
        &[Str("v")],
    );
    check_ser(&TransparentWith { value: 254 }, &[Str("fe")]);
}

#[derive(Clone, Serialize)]
#[korvo(into = "std::string::String")]
struct FullName {
    first: &'static str,
    last: &'static str,
}

impl From<FullName> for std::string::String {
    fn from(name: FullName) -> std::string::String {
        format!("{} {}", name.first, name.last)
    }
}

#[derive(Clone, Serialize)]
#[korvo(into = "Inner")]
struct Pair(u8, u8);

impl From<Pair> for Inner {
    fn from(pair: Pair) -> Inner {
        Inner {
            b: pair.0,
            c: pair.1,
        }
    }
}

#[test]
fn into() {
    check_ser(
        &FullName {
            first: "Ada",
            last: "L",
        },
        &[Str("Ada L")],
    );
    check_ser(
        &Pair(1, 2),
        &[
            Struct {
                name: "Inner",
                len: 2,
            },
            Str("b"),
            U8(1),
            Str("c"),
            U8(2),
            StructEnd,
        ],
    );
}

#[derive(Serialize)]
#[repr(packed)]
struct Packed {
    a: u8,
    #[korvo(skip_serializing_if = "is_zero")]
    b: u32,
}

#[derive(Serialize)]
#[repr(C, packed(2))]
struct PackedTuple(u8, u64);

#[derive(Serialize)]
#[repr(packed)]
struct PackedNewtype(u32);

#[test]
fn packed_fields_are_copied_not_borrowed() {
    check_ser(
        &Packed { a: 1, b: 2 },
        &[
            Struct {
                name: "Packed",
                len: 2,
            },
            Str("a"),
            U8(1),
            Str("b"),
            U32(2),
            StructEnd,
        ],
    );
    check_ser(
        &Packed { a: 1, b: 0 },
        &[
            Struct {
                name: "Packed",
                len: 1,
            },
            Str("a"),
            U8(1),
            StructEnd,
        ],
    );
    check_ser(
        &PackedTuple(1, 2),
        &[
            TupleStruct {
                name: "PackedTuple",
                len: 2,
            },
            U8(1),
            U64(2),
            TupleStructEnd,
        ],
    );
    check_ser(
        &PackedNewtype(9),
        &[
            NewtypeStruct {
                name: "PackedNewtype",
            },
            U32(9),
        ],
    );
}

#[derive(Serialize)]
struct Holds {
    unit: (),
    chars: [char; 2],
    nested: Option<Vec<Newtype>>,
    boxed: Box<Marker>,
    wide: (i64, f64),
}

#[test]
fn derived_values_nest() {
    check_ser(
        &Holds {
            unit: (),
            chars: ['a', 'b'],
            nested: Option::Some(vec![Newtype(1)]),
            boxed: Box::new(Marker),
            wide: (-1, 0.5),
        },
        &[
            Struct {
                name: "Holds",
                len: 5,
            },
            Str("unit"),
            Unit,
            Str("chars"),
            Tuple { len: 2 },
            Char('a'),
            Char('b'),
            TupleEnd,
            Str("nested"),
            Some,
            Seq {
                len: Option::Some(1),
            },
            NewtypeStruct { name: "Newtype" },
            U8(1),
            SeqEnd,
            Str("boxed"),
            UnitStruct { name: "Marker" },
            Str("wide"),
            Tuple { len: 2 },
            I64(-1),
            F64(0.5),
            TupleEnd,
            StructEnd,
        ],
    );
}

mod other {
    pub mod path {
        pub use ::korvo as runtime;
    }
}

#[derive(Serialize)]
#[korvo(crate = "other::path::runtime")]
struct CratePath {
    a: u8,
}

#[test]
fn crate_path() {
    check_ser(
        &CratePath { a: 1 },
        &[
            Struct {
                name: "CratePath",
                len: 1,
            },
            Str("a"),
            U8(1),
            StructEnd,
        ],
    );
}
