//! The recorder and the runtime's adapters, driven by hand-written impls in
//! the shape derived code takes, so both are known good before any derive
//! output is run through them.

extern crate korvo as _korvo;

use std::borrow::Cow;
use std::collections::{BTreeMap, HashMap};
use std::marker::PhantomData;

use crate::Event::{self, *};
use crate::{check_ser, check_ser_error, variant_indices};

#[test]
fn std_values() {
    check_ser(&true, &[Bool(true)]);
    check_ser(&-1i8, &[I8(-1)]);
    check_ser(&-2i16, &[I16(-2)]);
    check_ser(&-3i32, &[I32(-3)]);
    check_ser(&i64::MIN, &[I64(i64::MIN)]);
    check_ser(&1u8, &[U8(1)]);
    check_ser(&2u16, &[U16(2)]);
    check_ser(&3u32, &[U32(3)]);
    check_ser(&u64::MAX, &[U64(u64::MAX)]);
    check_ser(&7usize, &[U64(7)]);
    check_ser(&-7isize, &[I64(-7)]);
    check_ser(&1.5f32, &[F32(1.5)]);
    check_ser(&-0.25f64, &[F64(-0.25)]);
    check_ser(&'é', &[Char('é')]);
    check_ser("text", &[Str("text")]);
    check_ser(&std::string::String::from("owned"), &[Str("owned")]);
    check_ser(&(), &[Unit]);
    check_ser(
        &PhantomData::<fn() -> std::string::String>,
        &[UnitStruct {
            name: "PhantomData",
        }],
    );
}

#[test]
fn wide_integers_are_refused_by_default() {
    check_ser_error(&1i128, &[], "i128 is not supported");
    check_ser_error(&1u128, &[], "u128 is not supported");
    check_ser_error(
        &vec![0u128],
        &[Seq {
            len: Option::Some(1),
        }],
        "u128 is not supported",
    );
}

#[test]
fn std_containers() {
    check_ser(&Option::<u8>::None, &[None]);
    check_ser(&Option::Some(Option::Some(1u8)), &[Some, Some, U8(1)]);
    check_ser(
        &vec![1u8, 2],
        &[
            Seq {
                len: Option::Some(2),
            },
            U8(1),
            U8(2),
            SeqEnd,
        ],
    );
    check_ser(
        &[1u16][..],
        &[
            Seq {
                len: Option::Some(1),
            },
            U16(1),
            SeqEnd,
        ],
    );
    check_ser(
        &Vec::<u8>::new(),
        &[
            Seq {
                len: Option::Some(0),
            },
            SeqEnd,
        ],
    );
    check_ser(&[0u8; 0], &[Tuple { len: 0 }, TupleEnd]);
    check_ser(
        &[4u8, 5, 6],
        &[Tuple { len: 3 }, U8(4), U8(5), U8(6), TupleEnd],
    );
    check_ser(&Box::new(3u8), &[U8(3)]);
    check_ser(&&&3u8, &[U8(3)]);
    check_ser(&Cow::Borrowed("b"), &[Str("b")]);
    check_ser(&Cow::<str>::Owned("o".into()), &[Str("o")]);
    check_ser(&(1u8,), &[Tuple { len: 1 }, U8(1), TupleEnd]);
    check_ser(
        &(1u8, "x", ()),
        &[Tuple { len: 3 }, U8(1), Str("x"), Unit, TupleEnd],
    );
    let sixteen = (
        0u8, 1u8, 2u8, 3u8, 4u8, 5u8, 6u8, 7u8, 8u8, 9u8, 10u8, 11u8, 12u8, 13u8, 14u8, 15u8,
    );
    let mut expected = vec![Tuple { len: 16 }];
    expected.extend((0..16).map(U8));
    expected.push(TupleEnd);
    check_ser(&sixteen, &expected);

    let map: BTreeMap<&str, u8> = [("b", 2), ("a", 1)].into_iter().collect();
    check_ser(
        &map,
        &[
            Map {
                len: Option::Some(2),
            },
            Str("a"),
            U8(1),
            Str("b"),
            U8(2),
            MapEnd,
        ],
    );
    let map: HashMap<u8, Vec<u8>> = [(9, vec![])].into_iter().collect();
    check_ser(
        &map,
        &[
            Map {
                len: Option::Some(1),
            },
            U8(9),
            Seq {
                len: Option::Some(0),
            },
            SeqEnd,
            MapEnd,
        ],
    );
}

/// struct Point { x: u8, #[skip_serializing_if = "Option::is_none"] label: Option<&str> }
struct Point {
    x: u8,
    label: Option<&'static str>,
}

impl _korvo::Serialize for Point {
    fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, __S::Error>
    where
        __S: _korvo::Serializer,
    {
        let mut __korvo_state = _korvo::Serializer::serialize_struct(
            __serializer,
            "Point",
            false as usize + 1 + if Option::is_none(&self.label) { 0 } else { 1 },
        )?;
        _korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, "x", &self.x)?;
        if !Option::is_none(&self.label) {
            _korvo::ser::SerializeStruct::serialize_field(
                &mut __korvo_state,
                "label",
                &self.label,
            )?;
        } else {
            _korvo::ser::SerializeStruct::skip_field(&mut __korvo_state, "label")?;
        }
        _korvo::ser::SerializeStruct::end(__korvo_state)
    }
}

#[test]
fn struct_fields_are_key_then_value_and_skips_record_nothing() {
    check_ser(
        &Point {
            x: 1,
            label: Option::Some("p"),
        },
        &[
            Struct {
                name: "Point",
                len: 2,
            },
            Str("x"),
            U8(1),
            Str("label"),
            Some,
            Str("p"),
            StructEnd,
        ],
    );
    check_ser(
        &Point {
            x: 1,
            label: Option::None,
        },
        &[
            Struct {
                name: "Point",
                len: 1,
            },
            Str("x"),
            U8(1),
            StructEnd,
        ],
    );
}

enum Shape {
    Empty,
    Circle(u32),
    Pair(u8, u8),
    Rect { w: u8, h: u8 },
    Hidden,
}

impl _korvo::Serialize for Shape {
    fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, __S::Error>
    where
        __S: _korvo::Serializer,
    {
        match *self {
            Shape::Empty => {
                _korvo::Serializer::serialize_unit_variant(__serializer, "Shape", 0u32, "Empty")
            }
            Shape::Circle(ref __field0) => _korvo::Serializer::serialize_newtype_variant(
                __serializer,
                "Shape",
                1u32,
                "Circle",
                __field0,
            ),
            Shape::Pair(ref __field0, ref __field1) => {
                let mut __korvo_state = _korvo::Serializer::serialize_tuple_variant(
                    __serializer,
                    "Shape",
                    2u32,
                    "Pair",
                    0 + 1 + 1,
                )?;
                _korvo::ser::SerializeTupleVariant::serialize_field(&mut __korvo_state, __field0)?;
                _korvo::ser::SerializeTupleVariant::serialize_field(&mut __korvo_state, __field1)?;
                _korvo::ser::SerializeTupleVariant::end(__korvo_state)
            }
            Shape::Rect { ref w, ref h } => {
                let mut __korvo_state = _korvo::Serializer::serialize_struct_variant(
                    __serializer,
                    "Shape",
                    3u32,
                    "Rect",
                    0 + 1 + 1,
                )?;
                _korvo::ser::SerializeStructVariant::serialize_field(&mut __korvo_state, "w", w)?;
                _korvo::ser::SerializeStructVariant::skip_field(&mut __korvo_state, "skipped")?;
                _korvo::ser::SerializeStructVariant::serialize_field(&mut __korvo_state, "h", h)?;
                _korvo::ser::SerializeStructVariant::end(__korvo_state)
            }
            Shape::Hidden => _korvo::__private229::Err(_korvo::ser::Error::custom(
                "the enum variant Shape::Hidden cannot be serialized",
            )),
        }
    }
}

#[test]
fn externally_tagged_variants() {
    let cases: [(Shape, &[Event]); 4] = [
        (
            Shape::Empty,
            &[UnitVariant {
                name: "Shape",
                variant: "Empty",
            }],
        ),
        (
            Shape::Circle(5),
            &[
                NewtypeVariant {
                    name: "Shape",
                    variant: "Circle",
                },
                U32(5),
            ],
        ),
        (
            Shape::Pair(1, 2),
            &[
                TupleVariant {
                    name: "Shape",
                    variant: "Pair",
                    len: 2,
                },
                U8(1),
                U8(2),
                TupleVariantEnd,
            ],
        ),
        (
            Shape::Rect { w: 3, h: 4 },
            &[
                StructVariant {
                    name: "Shape",
                    variant: "Rect",
                    len: 2,
                },
                Str("w"),
                U8(3),
                Str("h"),
                U8(4),
                StructVariantEnd,
            ],
        ),
    ];
    for (value, expected) in &cases {
        check_ser(value, expected);
    }
    check_ser_error(
        &Shape::Hidden,
        &[],
        "the enum variant Shape::Hidden cannot be serialized",
    );
}

/// A struct with one flattened field, in the map form derived code uses.
struct Outer<T> {
    id: u8,
    inner: T,
}

impl<T: _korvo::Serialize> _korvo::Serialize for Outer<T> {
    fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, __S::Error>
    where
        __S: _korvo::Serializer,
    {
        let mut __korvo_state =
            _korvo::Serializer::serialize_map(__serializer, _korvo::__private229::None)?;
        _korvo::ser::SerializeMap::serialize_entry(&mut __korvo_state, "id", &self.id)?;
        _korvo::Serialize::serialize(
            &&self.inner,
            _korvo::__private229::ser::FlatMapSerializer(&mut __korvo_state),
        )?;
        _korvo::ser::SerializeMap::end(__korvo_state)
    }
}

struct Wrapper(Point);

impl _korvo::Serialize for Wrapper {
    fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, __S::Error>
    where
        __S: _korvo::Serializer,
    {
        _korvo::Serializer::serialize_newtype_struct(__serializer, "Wrapper", &self.0)
    }
}

#[test]
fn flatten_merges_entries_into_the_enclosing_map() {
    let head = [Map { len: Option::None }, Str("id"), U8(7)];
    let with = |tail: &[Event]| -> Vec<Event> { head.iter().chain(tail).copied().collect() };

    let point = Point {
        x: 1,
        label: Option::None,
    };
    check_ser(
        &Outer {
            id: 7,
            inner: point,
        },
        &with(&[Str("x"), U8(1), MapEnd]),
    );
    let map: BTreeMap<&str, bool> = [("k", true)].into_iter().collect();
    check_ser(
        &Outer { id: 7, inner: map },
        &with(&[Str("k"), Bool(true), MapEnd]),
    );
    check_ser(
        &Outer {
            id: 7,
            inner: Option::<Point>::None,
        },
        &with(&[MapEnd]),
    );
    let some = Option::Some(Wrapper(Point {
        x: 2,
        label: Option::None,
    }));
    check_ser(
        &Outer { id: 7, inner: some },
        &with(&[Str("x"), U8(2), MapEnd]),
    );
    check_ser(&Outer { id: 7, inner: () }, &with(&[MapEnd]));
    check_ser(
        &Outer {
            id: 7,
            inner: Shape::Circle(3),
        },
        &with(&[Str("Circle"), U32(3), MapEnd]),
    );
    check_ser(
        &Outer {
            id: 7,
            inner: Shape::Empty,
        },
        &with(&[Str("Empty"), Unit, MapEnd]),
    );

    let refused = |inner: &dyn Fn(&[Event], &str), what: &str| {
        inner(
            &head,
            &format!("can only flatten structs and maps (got {})", what),
        );
    };
    refused(
        &|e, m| check_ser_error(&Outer { id: 7, inner: 5u8 }, e, m),
        "an integer",
    );
    refused(
        &|e, m| check_ser_error(&Outer { id: 7, inner: "s" }, e, m),
        "a string",
    );
    refused(
        &|e, m| {
            check_ser_error(
                &Outer {
                    id: 7,
                    inner: vec![1u8],
                },
                e,
                m,
            )
        },
        "a sequence",
    );
    refused(
        &|e, m| {
            check_ser_error(
                &Outer {
                    id: 7,
                    inner: (1u8,),
                },
                e,
                m,
            )
        },
        "a tuple",
    );
}

#[test]
fn flattened_tuple_and_struct_variants_are_one_entry_each() {
    let head = [Map { len: Option::None }, Str("id"), U8(7)];
    let with = |tail: &[Event]| -> Vec<Event> { head.iter().chain(tail).copied().collect() };
    check_ser(
        &Outer {
            id: 7,
            inner: Shape::Pair(1, 2),
        },
        &with(&[
            Str("Pair"),
            Seq {
                len: Option::Some(2),
            },
            U8(1),
            U8(2),
            SeqEnd,
            MapEnd,
        ]),
    );
    // The skipped field announces nothing, so the body counts two.
    check_ser(
        &Outer {
            id: 7,
            inner: Shape::Rect { w: 1, h: 2 },
        },
        &with(&[
            Str("Rect"),
            Struct {
                name: "Rect",
                len: 2,
            },
            Str("w"),
            U8(1),
            Str("h"),
            U8(2),
            StructEnd,
            MapEnd,
        ]),
    );
}

/// A one-field tuple variant over whatever `T` is.
struct Pack<T>(T);

impl<T: _korvo::Serialize> _korvo::Serialize for Pack<T> {
    fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, __S::Error>
    where
        __S: _korvo::Serializer,
    {
        let mut __korvo_state =
            _korvo::Serializer::serialize_tuple_variant(__serializer, "Pack", 0u32, "Pack", 1)?;
        _korvo::ser::SerializeTupleVariant::serialize_field(&mut __korvo_state, &self.0)?;
        _korvo::ser::SerializeTupleVariant::end(__korvo_state)
    }
}

/// Bytes in a tuple struct: shapes no std impl here writes.
struct Blob(&'static [u8]);

struct Raw(&'static [u8]);

impl _korvo::Serialize for Raw {
    fn serialize<__S: _korvo::Serializer>(&self, s: __S) -> Result<__S::Ok, __S::Error> {
        s.serialize_bytes(self.0)
    }
}

impl _korvo::Serialize for Blob {
    fn serialize<__S: _korvo::Serializer>(&self, s: __S) -> Result<__S::Ok, __S::Error> {
        let mut state = s.serialize_tuple_struct("Blob", 1)?;
        _korvo::ser::SerializeTupleStruct::serialize_field(&mut state, &Raw(self.0))?;
        _korvo::ser::SerializeTupleStruct::end(state)
    }
}

/// What `Outer { id: 7, inner: Pack(v) }` writes before `v`.
const PACKED: [Event; 5] = [
    Map { len: Option::None },
    Str("id"),
    U8(7),
    Str("Pack"),
    Seq {
        len: Option::Some(1),
    },
];

/// A flattened variant's field, kept and written later, makes the same
/// events and variant indices as written at once.
#[track_caller]
fn kept_as_written<T: _korvo::Serialize>(value: T) {
    let (direct, direct_indices, result) = crate::ser::record_with_indices(&value);
    assert_eq!(result, Ok(()));
    let outer = Outer {
        id: 7,
        inner: Pack(value),
    };
    let (kept, kept_indices, result) = crate::ser::record_with_indices(&outer);
    assert_eq!(result, Ok(()));
    let mut expected = PACKED.to_vec();
    expected.extend(direct);
    expected.extend([SeqEnd, MapEnd]);
    assert_eq!(kept, expected);
    assert_eq!(kept_indices, direct_indices);
}

#[test]
fn flattened_variant_fields_keep_every_shape() {
    kept_as_written(true);
    kept_as_written((-1i8, -2i16, -3i32, -4i64));
    kept_as_written((1u8, 2u16, 3u32, 4u64));
    kept_as_written((1.5f32, 2.5f64, 'c'));
    kept_as_written("s");
    kept_as_written(Blob(b"ab"));
    kept_as_written(Option::Some(1u8));
    kept_as_written(Option::<u8>::None);
    kept_as_written(());
    kept_as_written(UnitStructValue);
    kept_as_written(Wrapper(Point {
        x: 1,
        label: Option::Some("l"),
    }));
    kept_as_written(vec![1u8, 2]);
    let map: BTreeMap<&str, bool> = [("k", true), ("j", false)].into_iter().collect();
    kept_as_written(map);
    kept_as_written(Shape::Empty);
    kept_as_written(Shape::Circle(3));
    kept_as_written(Shape::Pair(1, 2));
    kept_as_written(Shape::Rect { w: 3, h: 4 });
}

#[test]
fn an_error_in_a_kept_field_comes_out_when_it_is_written() {
    check_ser_error(
        &Outer {
            id: 7,
            inner: Pack(1u128),
        },
        &PACKED,
        "u128 is not supported",
    );
}

/// An internally tagged enum `#[korvo(tag = "type")]` with newtype variants
/// over whatever `T` is.
struct Tagged<T>(T);

impl<T: _korvo::Serialize> _korvo::Serialize for Tagged<T> {
    fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, __S::Error>
    where
        __S: _korvo::Serializer,
    {
        _korvo::__private229::ser::serialize_tagged_newtype(
            __serializer,
            "E",
            "V",
            "type",
            "v",
            &self.0,
        )
    }
}

struct UnitStructValue;

impl _korvo::Serialize for UnitStructValue {
    fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, __S::Error>
    where
        __S: _korvo::Serializer,
    {
        _korvo::Serializer::serialize_unit_struct(__serializer, "UnitStructValue")
    }
}

#[test]
fn tagged_newtype_puts_the_tag_first() {
    check_ser(
        &Tagged(Point {
            x: 1,
            label: Option::Some("l"),
        }),
        &[
            Struct {
                name: "Point",
                len: 3,
            },
            Str("type"),
            Str("v"),
            Str("x"),
            U8(1),
            Str("label"),
            Some,
            Str("l"),
            StructEnd,
        ],
    );
    let map: BTreeMap<&str, u8> = [("a", 1)].into_iter().collect();
    check_ser(
        &Tagged(map),
        &[
            Map {
                len: Option::Some(2),
            },
            Str("type"),
            Str("v"),
            Str("a"),
            U8(1),
            MapEnd,
        ],
    );
    check_ser(
        &Tagged(Outer { id: 4, inner: () }),
        &[
            Map { len: Option::None },
            Str("type"),
            Str("v"),
            Str("id"),
            U8(4),
            MapEnd,
        ],
    );
    check_ser(
        &Tagged(()),
        &[
            Map {
                len: Option::Some(1),
            },
            Str("type"),
            Str("v"),
            MapEnd,
        ],
    );
    check_ser(
        &Tagged(UnitStructValue),
        &[
            Struct {
                name: "UnitStructValue",
                len: 1,
            },
            Str("type"),
            Str("v"),
            StructEnd,
        ],
    );
    check_ser(
        &Tagged(Shape::Empty),
        &[
            Map {
                len: Option::Some(2),
            },
            Str("type"),
            Str("v"),
            Str("Empty"),
            Unit,
            MapEnd,
        ],
    );
    check_ser(
        &Tagged(Shape::Circle(9)),
        &[
            Map {
                len: Option::Some(2),
            },
            Str("type"),
            Str("v"),
            Str("Circle"),
            U32(9),
            MapEnd,
        ],
    );
    check_ser(
        &Tagged(Wrapper(Point {
            x: 3,
            label: Option::None,
        })),
        &[
            Struct {
                name: "Point",
                len: 2,
            },
            Str("type"),
            Str("v"),
            Str("x"),
            U8(3),
            StructEnd,
        ],
    );
    check_ser(
        &Tagged(Option::Some(UnitStructValue)),
        &[
            Struct {
                name: "UnitStructValue",
                len: 1,
            },
            Str("type"),
            Str("v"),
            StructEnd,
        ],
    );

    let refused = |what: &str| {
        format!(
            "cannot serialize tagged newtype variant E::V containing {}",
            what
        )
    };
    check_ser_error(&Tagged(1u8), &[], &refused("an integer"));
    check_ser_error(&Tagged(1.0f32), &[], &refused("a float"));
    check_ser_error(&Tagged("s"), &[], &refused("a string"));
    check_ser_error(&Tagged(Option::<u8>::None), &[], &refused("an optional"));
    check_ser_error(&Tagged((1u8, 2u8)), &[], &refused("a tuple"));
    check_ser_error(&Tagged(vec![1u8]), &[], &refused("a sequence"));
    check_ser_error(&Tagged(Shape::Pair(1, 2)), &[], &refused("a tuple variant"));
    check_ser_error(
        &Tagged(Shape::Rect { w: 1, h: 2 }),
        &[],
        &refused("a struct variant"),
    );
}

/// An adjacently tagged enum `#[korvo(tag = "t", content = "c")]`: a unit
/// variant is the tag alone, a newtype variant tag and content.
enum Adjacent {
    A,
    B(u8),
}

impl _korvo::Serialize for Adjacent {
    fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, __S::Error>
    where
        __S: _korvo::Serializer,
    {
        match *self {
            Adjacent::A => {
                let mut __struct =
                    _korvo::Serializer::serialize_struct(__serializer, "Adjacent", 1)?;
                _korvo::ser::SerializeStruct::serialize_field(
                    &mut __struct,
                    "t",
                    &_korvo::__private229::ser::AdjacentlyTaggedEnumVariant {
                        enum_name: "Adjacent",
                        variant_index: 0u32,
                        variant_name: "A",
                    },
                )?;
                _korvo::ser::SerializeStruct::end(__struct)
            }
            Adjacent::B(ref __field0) => {
                let mut __struct =
                    _korvo::Serializer::serialize_struct(__serializer, "Adjacent", 2)?;
                _korvo::ser::SerializeStruct::serialize_field(
                    &mut __struct,
                    "t",
                    &_korvo::__private229::ser::AdjacentlyTaggedEnumVariant {
                        enum_name: "Adjacent",
                        variant_index: 1u32,
                        variant_name: "B",
                    },
                )?;
                _korvo::ser::SerializeStruct::serialize_field(&mut __struct, "c", __field0)?;
                _korvo::ser::SerializeStruct::end(__struct)
            }
        }
    }
}

#[test]
fn adjacent_tag_is_a_unit_variant() {
    check_ser(
        &Adjacent::A,
        &[
            Struct {
                name: "Adjacent",
                len: 1,
            },
            Str("t"),
            UnitVariant {
                name: "Adjacent",
                variant: "A",
            },
            StructEnd,
        ],
    );
    check_ser(
        &Adjacent::B(2),
        &[
            Struct {
                name: "Adjacent",
                len: 2,
            },
            Str("t"),
            UnitVariant {
                name: "Adjacent",
                variant: "B",
            },
            Str("c"),
            U8(2),
            StructEnd,
        ],
    );
}

/// The catch-all arm of a remote non-exhaustive enum; the value's type has
/// no `Debug` or `Display`, which the message must not need.
struct Opaque;

struct Unlisted(Opaque);

impl _korvo::Serialize for Unlisted {
    fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, __S::Error>
    where
        __S: _korvo::Serializer,
    {
        match self.0 {
            ref unrecognized => _korvo::__private229::Err(_korvo::ser::Error::custom(
                _korvo::__private229::ser::CannotSerializeVariant(unrecognized),
            )),
        }
    }
}

#[test]
fn unlisted_variant_error() {
    check_ser_error(
        &Unlisted(Opaque),
        &[],
        "enum variant cannot be serialized: it is not listed in the remote definition",
    );
}

#[test]
fn constrain_passes_the_reference_through() {
    let value = 5u8;
    let constrained: &u8 = _korvo::__private229::ser::constrain::<u8>(&value);
    assert!(std::ptr::eq(constrained, &value));
    check_ser(
        _korvo::__private229::ser::constrain::<str>("s"),
        &[Str("s")],
    );
}

#[test]
fn events_after_an_error_are_not_recorded() {
    check_ser_error(
        &Outer { id: 1, inner: 2u8 },
        &[Map { len: Option::None }, Str("id"), U8(1)],
        "can only flatten structs and maps (got an integer)",
    );
}

#[test]
#[should_panic(expected = "events differ")]
fn check_ser_rejects_other_events() {
    check_ser(&1u8, &[U16(1)]);
}

#[test]
#[should_panic(expected = "events differ")]
fn check_ser_rejects_a_prefix() {
    check_ser(
        &vec![1u8],
        &[
            Seq {
                len: Option::Some(1),
            },
            U8(1),
        ],
    );
}

#[test]
#[should_panic(expected = "serialization failed with `i128 is not supported`")]
fn check_ser_rejects_an_error() {
    check_ser(&1i128, &[]);
}

#[test]
#[should_panic(expected = "but serialization succeeded")]
fn check_ser_error_rejects_success() {
    check_ser_error(&1u8, &[U8(1)], "boom");
}

#[test]
#[should_panic(expected = "serialization differs")]
fn check_ser_error_rejects_another_message() {
    check_ser_error(&1i128, &[], "i128 is not supported ");
}

#[test]
#[should_panic(expected = "serialization differs")]
fn check_ser_error_rejects_other_events_before_the_error() {
    check_ser_error(&vec![1u128], &[], "u128 is not supported");
}

#[test]
fn variant_indices_follow_the_serializer_calls() {
    assert_eq!(variant_indices(&Shape::Empty), [0]);
    assert_eq!(variant_indices(&Shape::Circle(1)), [1]);
    assert_eq!(variant_indices(&Shape::Pair(1, 2)), [2]);
    assert_eq!(variant_indices(&Shape::Rect { w: 1, h: 2 }), [3]);
    assert_eq!(variant_indices(&vec![Adjacent::B(1), Adjacent::A]), [1, 0]);
    assert!(variant_indices(&5u8).is_empty());
}
