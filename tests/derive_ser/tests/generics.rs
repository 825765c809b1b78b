//! Generic items: inferred bounds, explicit bounds, lifetimes, const
//! parameters, `Self` in field types, and deprecated items.

#![deny(warnings)]

use std::fmt::Display;
use std::marker::PhantomData;

use korvo_check::Event::*;
use korvo_check::{check_ser, Event};
use korvo_derive::Serialize;

/// No `Serialize`: a parameter instantiated with it must not be bounded.
#[derive(Clone, Copy)]
struct Plain;

impl Display for Plain {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("plain")
    }
}

fn as_display<T: Display, S: korvo::Serializer>(v: &T, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str(&v.to_string())
}

fn count<T, S: korvo::Serializer>(v: &[T], s: S) -> Result<S::Ok, S::Error> {
    s.serialize_u64(v.len() as u64)
}

#[derive(Serialize)]
struct Pair<A, B> {
    a: A,
    b: B,
}

#[derive(Serialize)]
struct Unbounded<T, U> {
    n: u8,
    #[korvo(skip_serializing)]
    _skipped: T,
    marker: PhantomData<U>,
    #[korvo(serialize_with = "count")]
    items: Vec<T>,
}

#[test]
fn inferred_bounds_cover_only_serialized_uses() {
    check_ser(
        &Pair { a: 1u8, b: "s" },
        &[
            Struct {
                name: "Pair",
                len: 2,
            },
            Str("a"),
            U8(1),
            Str("b"),
            Str("s"),
            StructEnd,
        ],
    );
    check_ser(
        &Unbounded::<Plain, Plain> {
            n: 1,
            _skipped: Plain,
            marker: PhantomData,
            items: vec![Plain, Plain],
        },
        &[
            Struct {
                name: "Unbounded",
                len: 3,
            },
            Str("n"),
            U8(1),
            Str("marker"),
            UnitStruct {
                name: "PhantomData",
            },
            Str("items"),
            U64(2),
            StructEnd,
        ],
    );
}

#[derive(Serialize)]
#[korvo(bound = "T: Display")]
struct ContainerBound<T> {
    #[korvo(serialize_with = "as_display")]
    value: T,
}

#[derive(Serialize)]
struct FieldBound<T, U> {
    #[korvo(serialize_with = "as_display", bound = "T: Display")]
    shown: T,
    plain: U,
}

#[derive(Serialize)]
#[korvo(bound(serialize = "T: Display + Copy", deserialize = "T: Default"))]
struct SidedBound<T> {
    #[korvo(serialize_with = "as_display")]
    value: T,
}

#[derive(Serialize)]
#[korvo(bound = "")]
struct EmptyBound<T> {
    n: u8,
    #[korvo(skip_serializing)]
    _t: T,
}

#[test]
fn explicit_bounds() {
    check_ser(
        &ContainerBound { value: Plain },
        &[
            Struct {
                name: "ContainerBound",
                len: 1,
            },
            Str("value"),
            Str("plain"),
            StructEnd,
        ],
    );
    check_ser(
        &FieldBound {
            shown: Plain,
            plain: 2u8,
        },
        &[
            Struct {
                name: "FieldBound",
                len: 2,
            },
            Str("shown"),
            Str("plain"),
            Str("plain"),
            U8(2),
            StructEnd,
        ],
    );
    check_ser(
        &SidedBound { value: 7u8 },
        &[
            Struct {
                name: "SidedBound",
                len: 1,
            },
            Str("value"),
            Str("7"),
            StructEnd,
        ],
    );
    check_ser(
        &EmptyBound { n: 1, _t: Plain },
        &[
            Struct {
                name: "EmptyBound",
                len: 1,
            },
            Str("n"),
            U8(1),
            StructEnd,
        ],
    );
}

#[derive(Serialize)]
struct Borrows<'a, 'b: 'a, T: ?Sized + 'a> {
    r: &'a T,
    s: &'b str,
}

#[derive(Serialize)]
struct WhereClause<T>
where
    T: Clone,
{
    t: T,
}

#[derive(Serialize)]
struct Array<const N: usize> {
    a: [u8; N],
}

#[derive(Serialize)]
struct Defaulted<T = u8> {
    t: T,
}

#[derive(Serialize)]
struct Recursive {
    n: u8,
    next: Option<Box<Self>>,
}

#[derive(Serialize)]
struct Assoc<I: Iterator> {
    item: I::Item,
}

#[test]
fn lifetimes_consts_defaults_self_and_associated_types() {
    let owned = std::string::String::from("o");
    check_ser(
        &Borrows::<str> { r: "r", s: &owned },
        &[
            Struct {
                name: "Borrows",
                len: 2,
            },
            Str("r"),
            Str("r"),
            Str("s"),
            Str("o"),
            StructEnd,
        ],
    );
    check_ser(
        &WhereClause { t: 1u8 },
        &[
            Struct {
                name: "WhereClause",
                len: 1,
            },
            Str("t"),
            U8(1),
            StructEnd,
        ],
    );
    check_ser(
        &Array { a: [1, 2] },
        &[
            Struct {
                name: "Array",
                len: 1,
            },
            Str("a"),
            Tuple { len: 2 },
            U8(1),
            U8(2),
            TupleEnd,
            StructEnd,
        ],
    );
    check_ser(
        &Defaulted::<u8> { t: 3 },
        &[
            Struct {
                name: "Defaulted",
                len: 1,
            },
            Str("t"),
            U8(3),
            StructEnd,
        ],
    );
    check_ser(
        &Recursive {
            n: 1,
            next: Option::Some(Box::new(Recursive {
                n: 2,
                next: Option::None,
            })),
        },
        &[
            Struct {
                name: "Recursive",
                len: 2,
            },
            Str("n"),
            U8(1),
            Str("next"),
            Some,
            Struct {
                name: "Recursive",
                len: 2,
            },
            Str("n"),
            U8(2),
            Str("next"),
            None,
            StructEnd,
            StructEnd,
        ],
    );
    check_ser(
        &Assoc::<std::vec::IntoIter<u16>> { item: 4 },
        &[
            Struct {
                name: "Assoc",
                len: 1,
            },
            Str("item"),
            U16(4),
            StructEnd,
        ],
    );
}

fn first_of<T: Display, S: korvo::Serializer>(a: &T, _b: &u8, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str(&a.to_string())
}

#[derive(Serialize)]
#[allow(dead_code)]
enum GenericEnum<'a, T, U> {
    A(T),
    B {
        u: U,
        r: &'a str,
    },
    C(#[korvo(skip_serializing)] PhantomData<T>),
    #[korvo(serialize_with = "first_of", bound = "T: Display")]
    D(T, u8),
    E {
        t: T,
        #[korvo(flatten)]
        u: U,
    },
}

#[derive(Serialize)]
#[korvo(tag = "t", content = "c")]
enum GenericAdjacent<'a, T> {
    Tuple(T, &'a str),
    Struct { t: T },
}

#[derive(Serialize)]
struct Entry {
    k: u8,
}

#[test]
fn generic_enums_and_their_wrapper_types() {
    type G<'a> = GenericEnum<'a, u8, Entry>;
    let cases: Vec<(G<'_>, Vec<Event>)> = vec![
        (
            GenericEnum::A(1),
            vec![
                NewtypeVariant {
                    name: "GenericEnum",
                    variant: "A",
                },
                U8(1),
            ],
        ),
        (
            GenericEnum::B {
                u: Entry { k: 2 },
                r: "r",
            },
            vec![
                StructVariant {
                    name: "GenericEnum",
                    variant: "B",
                    len: 2,
                },
                Str("u"),
                Struct {
                    name: "Entry",
                    len: 1,
                },
                Str("k"),
                U8(2),
                StructEnd,
                Str("r"),
                Str("r"),
                StructVariantEnd,
            ],
        ),
        (
            GenericEnum::C(PhantomData),
            vec![UnitVariant {
                name: "GenericEnum",
                variant: "C",
            }],
        ),
        (
            GenericEnum::D(5, 0),
            vec![
                NewtypeVariant {
                    name: "GenericEnum",
                    variant: "D",
                },
                Str("5"),
            ],
        ),
        (
            GenericEnum::E {
                t: 1,
                u: Entry { k: 3 },
            },
            vec![
                NewtypeVariant {
                    name: "GenericEnum",
                    variant: "E",
                },
                Map { len: Option::None },
                Str("t"),
                U8(1),
                Str("k"),
                U8(3),
                MapEnd,
            ],
        ),
    ];
    for (value, expected) in &cases {
        check_ser(value, expected);
    }
    check_ser(
        &GenericAdjacent::Tuple(1u8, "s"),
        &[
            Struct {
                name: "GenericAdjacent",
                len: 2,
            },
            Str("t"),
            UnitVariant {
                name: "GenericAdjacent",
                variant: "Tuple",
            },
            Str("c"),
            Tuple { len: 2 },
            U8(1),
            Str("s"),
            TupleEnd,
            StructEnd,
        ],
    );
    let with_struct: GenericAdjacent<'_, u8> = GenericAdjacent::Struct { t: 2 };
    check_ser(
        &with_struct,
        &[
            Struct {
                name: "GenericAdjacent",
                len: 2,
            },
            Str("t"),
            UnitVariant {
                name: "GenericAdjacent",
                variant: "Struct",
            },
            Str("c"),
            Struct {
                name: "Struct",
                len: 1,
            },
            Str("t"),
            U8(2),
            StructEnd,
            StructEnd,
        ],
    );
}

#[deprecated(note = "kept for old data")]
#[derive(Serialize)]
struct Old {
    a: u8,
}

#[derive(Serialize)]
enum PartlyOld {
    Current,
    #[deprecated]
    Old(u8),
}

#[test]
#[allow(deprecated)]
fn deprecated_items_build_without_warnings() {
    check_ser(
        &Old { a: 1 },
        &[
            Struct {
                name: "Old",
                len: 1,
            },
            Str("a"),
            U8(1),
            StructEnd,
        ],
    );
    check_ser(
        &PartlyOld::Current,
        &[UnitVariant {
            name: "PartlyOld",
            variant: "Current",
        }],
    );
    check_ser(
        &PartlyOld::Old(2),
        &[
            NewtypeVariant {
                name: "PartlyOld",
                variant: "Old",
            },
            U8(2),
        ],
    );
}
