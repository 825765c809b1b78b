//! The event reader and the runtime's deserialize helpers, driven by
//! hand-written impls in the shape derived code takes.

extern crate korvo as _korvo;

use std::borrow::Cow;
use std::collections::{BTreeMap, HashMap};
use std::marker::PhantomData;

use crate::Event::{self, *};
use crate::{check_de, check_de_error, check_ser};

#[test]
fn std_numbers_and_text() {
    check_de(&[U8(7)], 7u8);
    check_de(&[U8(7)], 7u64);
    check_de(&[I64(-3)], -3i8);
    check_de(&[U64(300)], 300u16);
    check_de(&[F32(1.5)], 1.5f64);
    check_de(&[U8(2)], 2.0f32);
    check_de(&[Bool(true)], true);
    check_de(&[Char('x')], 'x');
    check_de(&[Str("y")], 'y');
    check_de_error::<u8>(&[U64(256)], "invalid value: integer `256`, expected u8");
    check_de_error::<u32>(&[I8(-1)], "invalid value: integer `-1`, expected u32");
    check_de_error::<bool>(&[U8(1)], "invalid type: integer `1`, expected a boolean");
    check_de_error::<char>(
        &[Str("ab")],
        "invalid value: string \"ab\", expected a character",
    );

    for events in [&[Str("s")][..], &[BorrowedStr("s")], &[String("s")]] {
        check_de(events, std::string::String::from("s"));
    }
    check_de(&[Bytes(b"s")], std::string::String::from("s"));
    check_de(&[BorrowedStr("b")], "b");
    check_de(&[BorrowedBytes(b"b")], &b"b"[..]);
    check_de_error::<&str>(
        &[Str("s")],
        "invalid type: string \"s\", expected a borrowed string",
    );
    check_de_error::<&str>(
        &[String("s")],
        "invalid type: string \"s\", expected a borrowed string",
    );
    check_de_error::<&[u8]>(
        &[ByteBuf(b"s")],
        "invalid type: byte array, expected a borrowed byte array",
    );
}

#[test]
fn std_containers() {
    check_de(&[Unit], ());
    check_de(
        &[UnitStruct {
            name: "PhantomData",
        }],
        PhantomData::<fn() -> u8>,
    );
    check_de(&[None], Option::<u8>::None);
    check_de(&[Some, Some, U8(1)], Option::Some(Option::Some(1u8)));
    check_de(&[U8(4)], Box::new(4u8));
    check_de(&[Str("c")], Cow::<str>::Owned("c".into()));
    check_de(
        &[
            Seq {
                len: Option::Some(2),
            },
            U8(1),
            U8(2),
            SeqEnd,
        ],
        vec![1u8, 2],
    );
    check_de(&[Seq { len: Option::None }, SeqEnd], Vec::<u8>::new());
    check_de(
        &[Tuple { len: 2 }, U8(1), Str("a"), TupleEnd],
        (1u8, std::string::String::from("a")),
    );
    check_de(&[Tuple { len: 2 }, U8(1), U8(2), TupleEnd], [1u8, 2]);
    check_de_error::<[u8; 3]>(
        &[Tuple { len: 2 }, U8(1), U8(2), TupleEnd],
        "invalid length 2, expected an array of length 3",
    );
    check_de_error::<(u8, u8)>(
        &[Tuple { len: 3 }, U8(1), U8(2), U8(3), TupleEnd],
        "expected TupleEnd, found U8(3)",
    );
    let map: BTreeMap<std::string::String, u8> =
        [("a".into(), 1), ("b".into(), 2)].into_iter().collect();
    let events = &[
        Map {
            len: Option::Some(2),
        },
        Str("a"),
        U8(1),
        Str("b"),
        U8(2),
        MapEnd,
    ];
    check_de(events, map);
    let hash: HashMap<&str, bool> = [("k", true)].into_iter().collect();
    check_de(
        &[
            Map { len: Option::None },
            BorrowedStr("k"),
            Bool(true),
            MapEnd,
        ],
        hash,
    );
    check_de_error::<Option<u8>>(&[U8(1)], "invalid type: integer `1`, expected option");
    check_de_error::<Vec<u8>>(
        &[Seq { len: Option::None }, U8(1)],
        "the events ended early",
    );
}

/// `struct Point { x: u8, label: Option<&'a str> }` as the derive writes it.
#[derive(Debug, PartialEq)]
struct Point<'a> {
    x: u8,
    label: Option<&'a str>,
}

enum PointField {
    X,
    Label,
    Ignore,
}

struct PointFieldVisitor;

impl<'de> _korvo::de::Visitor<'de> for PointFieldVisitor {
    type Value = PointField;
    fn expecting(
        &self,
        __formatter: &mut _korvo::__private229::Formatter,
    ) -> _korvo::__private229::fmt::Result {
        _korvo::__private229::Formatter::write_str(__formatter, "field identifier")
    }
    fn visit_u64<__E>(self, __value: u64) -> _korvo::__private229::Result<Self::Value, __E>
    where
        __E: _korvo::de::Error,
    {
        match __value {
            0u64 => _korvo::__private229::Ok(PointField::X),
            1u64 => _korvo::__private229::Ok(PointField::Label),
            _ => _korvo::__private229::Ok(PointField::Ignore),
        }
    }
    fn visit_str<__E>(self, __value: &str) -> _korvo::__private229::Result<Self::Value, __E>
    where
        __E: _korvo::de::Error,
    {
        match __value {
            "x" => _korvo::__private229::Ok(PointField::X),
            "label" => _korvo::__private229::Ok(PointField::Label),
            _ => _korvo::__private229::Ok(PointField::Ignore),
        }
    }
}

impl<'de> _korvo::Deserialize<'de> for PointField {
    fn deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, __D::Error>
    where
        __D: _korvo::Deserializer<'de>,
    {
        _korvo::Deserializer::deserialize_identifier(__deserializer, PointFieldVisitor)
    }
}

impl<'de: 'a, 'a> _korvo::Deserialize<'de> for Point<'a> {
    fn deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, __D::Error>
    where
        __D: _korvo::Deserializer<'de>,
    {
        struct __Visitor<'de: 'a, 'a> {
            marker: PhantomData<Point<'a>>,
            lifetime: PhantomData<&'de ()>,
        }
        impl<'de: 'a, 'a> _korvo::de::Visitor<'de> for __Visitor<'de, 'a> {
            type Value = Point<'a>;
            fn expecting(
                &self,
                __formatter: &mut _korvo::__private229::Formatter,
            ) -> _korvo::__private229::fmt::Result {
                _korvo::__private229::Formatter::write_str(__formatter, "struct Point")
            }
            fn visit_map<__A>(
                self,
                mut __map: __A,
            ) -> _korvo::__private229::Result<Self::Value, __A::Error>
            where
                __A: _korvo::de::MapAccess<'de>,
            {
                let mut __field0: _korvo::__private229::Option<u8> = _korvo::__private229::None;
                let mut __field1: _korvo::__private229::Option<Option<&'a str>> =
                    _korvo::__private229::None;
                while let _korvo::__private229::Some(__key) =
                    _korvo::de::MapAccess::next_key::<PointField>(&mut __map)?
                {
                    match __key {
                        PointField::X => {
                            if _korvo::__private229::Option::is_some(&__field0) {
                                return _korvo::__private229::Err(
                                    <__A::Error as _korvo::de::Error>::duplicate_field("x"),
                                );
                            }
                            __field0 = _korvo::__private229::Some(
                                _korvo::de::MapAccess::next_value::<u8>(&mut __map)?,
                            );
                        }
                        PointField::Label => {
                            if _korvo::__private229::Option::is_some(&__field1) {
                                return _korvo::__private229::Err(
                                    <__A::Error as _korvo::de::Error>::duplicate_field("label"),
                                );
                            }
                            __field1 =
                                _korvo::__private229::Some(_korvo::de::MapAccess::next_value::<
                                    Option<&'a str>,
                                >(
                                    &mut __map
                                )?);
                        }
                        _ => {
                            let _ = _korvo::de::MapAccess::next_value::<_korvo::de::IgnoredAny>(
                                &mut __map,
                            )?;
                        }
                    }
                }
                let __field0 = match __field0 {
                    _korvo::__private229::Some(__field0) => __field0,
                    _korvo::__private229::None => _korvo::__private229::de::missing_field("x")?,
                };
                let __field1 = match __field1 {
                    _korvo::__private229::Some(__field1) => __field1,
                    _korvo::__private229::None => _korvo::__private229::de::missing_field("label")?,
                };
                _korvo::__private229::Ok(Point {
                    x: __field0,
                    label: __field1,
                })
            }
        }
        const FIELDS: &'static [&'static str] = &["x", "label"];
        _korvo::Deserializer::deserialize_struct(
            __deserializer,
            "Point",
            FIELDS,
            __Visitor {
                marker: PhantomData,
                lifetime: PhantomData,
            },
        )
    }
}

#[test]
fn struct_fields() {
    check_de(
        &[
            Struct {
                name: "Point",
                len: 2,
            },
            Str("label"),
            Some,
            BorrowedStr("l"),
            Str("other"),
            Seq { len: Option::None },
            U8(1),
            Map { len: Option::None },
            MapEnd,
            SeqEnd,
            Str("x"),
            U8(1),
            StructEnd,
        ],
        Point {
            x: 1,
            label: Option::Some("l"),
        },
    );
    // An absent `Option` field is `None`; any other absent field is missing.
    check_de(
        &[
            Struct {
                name: "Point",
                len: 1,
            },
            U32(0),
            U8(2),
            StructEnd,
        ],
        Point {
            x: 2,
            label: Option::None,
        },
    );
    check_de_error::<Point>(
        &[
            Struct {
                name: "Point",
                len: 0,
            },
            StructEnd,
        ],
        "missing field `x`",
    );
    check_de_error::<Point>(
        &[
            Map { len: Option::None },
            Str("x"),
            U8(1),
            Str("x"),
            U8(2),
            MapEnd,
        ],
        "duplicate field `x`",
    );
    check_de_error::<Point>(
        &[
            Struct {
                name: "Pointe",
                len: 0,
            },
            StructEnd,
        ],
        "the events name `Pointe`, the type asked for `Point`",
    );
    check_de_error::<Point>(
        &[
            Struct {
                name: "Point",
                len: 1,
            },
            Str("x"),
            U8(1),
        ],
        "the events ended early",
    );
}

/// `enum Shape { Empty, Circle(u32), Pair(u8, u8), Rect { w: u8 } }`,
/// externally tagged.
#[derive(Debug, PartialEq)]
enum Shape {
    Empty,
    Circle(u32),
    Pair(u8, u8),
    Rect { w: u8 },
}

#[derive(Debug, PartialEq)]
enum ShapeField {
    Empty,
    Circle,
    Pair,
    Rect,
}

const SHAPE_VARIANTS: &[&str] = &["Empty", "Circle", "Pair", "Rect"];

impl<'de> _korvo::Deserialize<'de> for ShapeField {
    fn deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, __D::Error>
    where
        __D: _korvo::Deserializer<'de>,
    {
        struct __FieldVisitor;
        impl<'de> _korvo::de::Visitor<'de> for __FieldVisitor {
            type Value = ShapeField;
            fn expecting(
                &self,
                __formatter: &mut _korvo::__private229::Formatter,
            ) -> _korvo::__private229::fmt::Result {
                _korvo::__private229::Formatter::write_str(__formatter, "variant identifier")
            }
            fn visit_u64<__E>(self, __value: u64) -> _korvo::__private229::Result<ShapeField, __E>
            where
                __E: _korvo::de::Error,
            {
                match __value {
                    0u64 => _korvo::__private229::Ok(ShapeField::Empty),
                    1u64 => _korvo::__private229::Ok(ShapeField::Circle),
                    2u64 => _korvo::__private229::Ok(ShapeField::Pair),
                    3u64 => _korvo::__private229::Ok(ShapeField::Rect),
                    _ => _korvo::__private229::Err(_korvo::de::Error::invalid_value(
                        _korvo::de::Unexpected::Unsigned(__value),
                        &"variant index 0 <= i < 4",
                    )),
                }
            }
            fn visit_str<__E>(self, __value: &str) -> _korvo::__private229::Result<ShapeField, __E>
            where
                __E: _korvo::de::Error,
            {
                match __value {
                    "Empty" => _korvo::__private229::Ok(ShapeField::Empty),
                    "Circle" => _korvo::__private229::Ok(ShapeField::Circle),
                    "Pair" => _korvo::__private229::Ok(ShapeField::Pair),
                    "Rect" => _korvo::__private229::Ok(ShapeField::Rect),
                    _ => _korvo::__private229::Err(_korvo::de::Error::unknown_variant(
                        __value,
                        SHAPE_VARIANTS,
                    )),
                }
            }
            fn visit_bytes<__E>(
                self,
                __value: &[u8],
            ) -> _korvo::__private229::Result<ShapeField, __E>
            where
                __E: _korvo::de::Error,
            {
                let __value = &_korvo::__private229::from_utf8_lossy(__value);
                self.visit_str(__value)
            }
        }
        _korvo::Deserializer::deserialize_identifier(__deserializer, __FieldVisitor)
    }
}

/// The tuple body `(u8, u8)` read from a sequence, as tuple variants and
/// untagged tuple variants do.
struct PairVisitor;

impl<'de> _korvo::de::Visitor<'de> for PairVisitor {
    type Value = Shape;
    fn expecting(
        &self,
        __formatter: &mut _korvo::__private229::Formatter,
    ) -> _korvo::__private229::fmt::Result {
        _korvo::__private229::Formatter::write_str(__formatter, "tuple variant Shape::Pair")
    }
    fn visit_seq<__A>(self, mut __seq: __A) -> _korvo::__private229::Result<Shape, __A::Error>
    where
        __A: _korvo::de::SeqAccess<'de>,
    {
        let __field0 = match _korvo::de::SeqAccess::next_element::<u8>(&mut __seq)? {
            _korvo::__private229::Some(__value) => __value,
            _korvo::__private229::None => {
                return _korvo::__private229::Err(_korvo::de::Error::invalid_length(
                    0usize,
                    &"tuple variant Shape::Pair with 2 elements",
                ));
            }
        };
        let __field1 = match _korvo::de::SeqAccess::next_element::<u8>(&mut __seq)? {
            _korvo::__private229::Some(__value) => __value,
            _korvo::__private229::None => {
                return _korvo::__private229::Err(_korvo::de::Error::invalid_length(
                    1usize,
                    &"tuple variant Shape::Pair with 2 elements",
                ));
            }
        };
        _korvo::__private229::Ok(Shape::Pair(__field0, __field1))
    }
}

/// The struct body `{ w: u8 }`, keys as strings, unknown keys skipped.
struct RectVisitor;

impl<'de> _korvo::de::Visitor<'de> for RectVisitor {
    type Value = Shape;
    fn expecting(
        &self,
        __formatter: &mut _korvo::__private229::Formatter,
    ) -> _korvo::__private229::fmt::Result {
        _korvo::__private229::Formatter::write_str(__formatter, "struct variant Shape::Rect")
    }
    fn visit_map<__A>(self, mut __map: __A) -> _korvo::__private229::Result<Shape, __A::Error>
    where
        __A: _korvo::de::MapAccess<'de>,
    {
        let mut __field0: _korvo::__private229::Option<u8> = _korvo::__private229::None;
        while let _korvo::__private229::Some(__key) =
            _korvo::de::MapAccess::next_key::<std::string::String>(&mut __map)?
        {
            if __key == "w" {
                __field0 = _korvo::__private229::Some(_korvo::de::MapAccess::next_value::<u8>(
                    &mut __map,
                )?);
            } else {
                let _ = _korvo::de::MapAccess::next_value::<_korvo::de::IgnoredAny>(&mut __map)?;
            }
        }
        let __field0 = match __field0 {
            _korvo::__private229::Some(__field0) => __field0,
            _korvo::__private229::None => _korvo::__private229::de::missing_field("w")?,
        };
        _korvo::__private229::Ok(Shape::Rect { w: __field0 })
    }
}

impl<'de> _korvo::Deserialize<'de> for Shape {
    fn deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, __D::Error>
    where
        __D: _korvo::Deserializer<'de>,
    {
        struct __Visitor;
        impl<'de> _korvo::de::Visitor<'de> for __Visitor {
            type Value = Shape;
            fn expecting(
                &self,
                __formatter: &mut _korvo::__private229::Formatter,
            ) -> _korvo::__private229::fmt::Result {
                _korvo::__private229::Formatter::write_str(__formatter, "enum Shape")
            }
            fn visit_enum<__A>(self, __data: __A) -> _korvo::__private229::Result<Shape, __A::Error>
            where
                __A: _korvo::de::EnumAccess<'de>,
            {
                match _korvo::de::EnumAccess::variant(__data)? {
                    (ShapeField::Empty, __variant) => {
                        _korvo::de::VariantAccess::unit_variant(__variant)?;
                        _korvo::__private229::Ok(Shape::Empty)
                    }
                    (ShapeField::Circle, __variant) => _korvo::__private229::Result::map(
                        _korvo::de::VariantAccess::newtype_variant::<u32>(__variant),
                        Shape::Circle,
                    ),
                    (ShapeField::Pair, __variant) => {
                        _korvo::de::VariantAccess::tuple_variant(__variant, 2usize, PairVisitor)
                    }
                    (ShapeField::Rect, __variant) => {
                        _korvo::de::VariantAccess::struct_variant(__variant, &["w"], RectVisitor)
                    }
                }
            }
        }
        _korvo::Deserializer::deserialize_enum(__deserializer, "Shape", SHAPE_VARIANTS, __Visitor)
    }
}

/// What the recorder writes for each variant.
fn shape_cases() -> [(Shape, &'static [Event]); 4] {
    [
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
            Shape::Rect { w: 3 },
            &[
                StructVariant {
                    name: "Shape",
                    variant: "Rect",
                    len: 1,
                },
                Str("w"),
                U8(3),
                StructVariantEnd,
            ],
        ),
    ]
}

#[test]
fn externally_tagged_variants() {
    for (value, events) in shape_cases() {
        check_de(events, value);
    }
    // The variant as key events after `Enum`, by name or by index.
    check_de(&[Enum { name: "Shape" }, Str("Empty"), Unit], Shape::Empty);
    check_de(&[Enum { name: "Shape" }, U32(1), U32(9)], Shape::Circle(9));
    check_de(
        &[
            Enum { name: "Shape" },
            Str("Pair"),
            Tuple { len: 2 },
            U8(1),
            U8(2),
            TupleEnd,
        ],
        Shape::Pair(1, 2),
    );
    check_de_error::<Shape>(
        &[UnitVariant {
            name: "Shape",
            variant: "Round",
        }],
        "unknown variant `Round`, expected one of `Empty`, `Circle`, `Pair`, `Rect`",
    );
    check_de_error::<Shape>(
        &[Enum { name: "Shape" }, U8(4), Unit],
        "invalid value: integer `4`, expected variant index 0 <= i < 4",
    );
    check_de_error::<Shape>(
        &[UnitVariant {
            name: "Shape",
            variant: "Circle",
        }],
        "invalid type: unit variant, expected newtype variant",
    );
    check_de_error::<Shape>(
        &[
            NewtypeVariant {
                name: "Shape",
                variant: "Empty",
            },
            U8(1),
        ],
        "invalid type: newtype variant, expected unit variant",
    );
    check_de_error::<Shape>(
        &[
            TupleVariant {
                name: "Shape",
                variant: "Pair",
                len: 1,
            },
            U8(1),
            TupleVariantEnd,
        ],
        "invalid length 1, expected tuple variant Shape::Pair with 2 elements",
    );
    check_de_error::<Shape>(
        &[UnitVariant {
            name: "Form",
            variant: "Empty",
        }],
        "the events name `Form`, the type asked for `Shape`",
    );
}

/// Untagged: `#[korvo(untagged)] enum Loose { Unit, Num(u8), Text(String),
/// Pair(u8, u8), Nested(Shape) }`.
#[derive(Debug, PartialEq)]
enum Loose {
    Unit,
    Num(u8),
    Text(std::string::String),
    Pair(u8, u8),
    Nested(Shape),
}

impl<'de> _korvo::Deserialize<'de> for Loose {
    fn deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, __D::Error>
    where
        __D: _korvo::Deserializer<'de>,
    {
        struct __Pair;
        impl<'de> _korvo::de::Visitor<'de> for __Pair {
            type Value = Loose;
            fn expecting(
                &self,
                __formatter: &mut _korvo::__private229::Formatter,
            ) -> _korvo::__private229::fmt::Result {
                _korvo::__private229::Formatter::write_str(__formatter, "tuple variant Loose::Pair")
            }
            fn visit_seq<__A>(self, __seq: __A) -> _korvo::__private229::Result<Loose, __A::Error>
            where
                __A: _korvo::de::SeqAccess<'de>,
            {
                match PairVisitor.visit_seq(__seq)? {
                    Shape::Pair(a, b) => _korvo::__private229::Ok(Loose::Pair(a, b)),
                    _ => unreachable!(),
                }
            }
        }
        let __content = _korvo::de::DeserializeSeed::deserialize(
            _korvo::__private229::de::ContentVisitor::new(),
            __deserializer,
        )?;
        let __deserializer =
            _korvo::__private229::de::ContentRefDeserializer::<__D::Error>::new(&__content);
        if let _korvo::__private229::Ok(__ok) = match _korvo::Deserializer::deserialize_any(
            __deserializer,
            _korvo::__private229::de::UntaggedUnitVisitor::new("Loose", "Unit"),
        ) {
            _korvo::__private229::Ok(()) => _korvo::__private229::Ok(Loose::Unit),
            _korvo::__private229::Err(__err) => _korvo::__private229::Err(__err),
        } {
            return _korvo::__private229::Ok(__ok);
        }
        if let _korvo::__private229::Ok(__ok) = _korvo::__private229::Result::map(
            <u8 as _korvo::Deserialize>::deserialize(__deserializer),
            Loose::Num,
        ) {
            return _korvo::__private229::Ok(__ok);
        }
        if let _korvo::__private229::Ok(__ok) = _korvo::__private229::Result::map(
            <std::string::String as _korvo::Deserialize>::deserialize(__deserializer),
            Loose::Text,
        ) {
            return _korvo::__private229::Ok(__ok);
        }
        if let _korvo::__private229::Ok(__ok) =
            _korvo::Deserializer::deserialize_tuple(__deserializer, 2usize, __Pair)
        {
            return _korvo::__private229::Ok(__ok);
        }
        if let _korvo::__private229::Ok(__ok) = _korvo::__private229::Result::map(
            <Shape as _korvo::Deserialize>::deserialize(__deserializer),
            Loose::Nested,
        ) {
            return _korvo::__private229::Ok(__ok);
        }
        _korvo::__private229::Err(_korvo::de::Error::custom(
            "data did not match any variant of untagged enum Loose",
        ))
    }
}

#[test]
fn untagged_attempts_replay_the_buffer() {
    check_de(&[Unit], Loose::Unit);
    check_de(&[U8(1)], Loose::Num(1));
    check_de_error::<Loose>(
        &[U16(300)],
        "data did not match any variant of untagged enum Loose",
    );
    check_de(&[Str("t")], Loose::Text("t".into()));
    check_de(&[String("t")], Loose::Text("t".into()));
    check_de(
        &[Tuple { len: 2 }, U8(1), U8(2), TupleEnd],
        Loose::Pair(1, 2),
    );
    // An enum inside is seen as a name or a one-entry map.
    for (shape, events) in shape_cases() {
        let expected = match shape {
            // A bare name is a string first.
            Shape::Empty => Loose::Text("Empty".into()),
            other => Loose::Nested(other),
        };
        check_de(events, expected);
    }
    check_de_error::<Loose>(
        &[Bool(true)],
        "data did not match any variant of untagged enum Loose",
    );
    check_de_error::<Loose>(
        &[Tuple { len: 3 }, U8(1), U8(2), U8(3), TupleEnd],
        "data did not match any variant of untagged enum Loose",
    );
}

/// Internally tagged: `#[korvo(tag = "type")] enum Tagged { A, B(Point),
/// C { w: u8 } }`, the variant identifier read by name.
#[derive(Debug, PartialEq)]
enum Tagged {
    A,
    B(Point<'static>),
    C { w: u8 },
}

enum TaggedField {
    A,
    B,
    C,
}

impl<'de> _korvo::Deserialize<'de> for TaggedField {
    fn deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, __D::Error>
    where
        __D: _korvo::Deserializer<'de>,
    {
        match ShapeField::deserialize(__deserializer)? {
            ShapeField::Empty => Ok(TaggedField::A),
            ShapeField::Circle => Ok(TaggedField::B),
            ShapeField::Pair | ShapeField::Rect => Ok(TaggedField::C),
        }
    }
}

use _korvo::Deserialize as _;

// Borrowing `Point<'static>` makes this the `'static` form.
impl _korvo::Deserialize<'static> for Tagged {
    fn deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, __D::Error>
    where
        __D: _korvo::Deserializer<'static>,
    {
        let (__tag, __content) = _korvo::Deserializer::deserialize_any(
            __deserializer,
            _korvo::__private229::de::TaggedContentVisitor::<TaggedField>::new(
                "type",
                "internally tagged enum Tagged",
            ),
        )?;
        let __deserializer =
            _korvo::__private229::de::ContentDeserializer::<__D::Error>::new(__content);
        match __tag {
            TaggedField::A => {
                _korvo::Deserializer::deserialize_any(
                    __deserializer,
                    _korvo::__private229::de::InternallyTaggedUnitVisitor::new("Tagged", "A"),
                )?;
                _korvo::__private229::Ok(Tagged::A)
            }
            TaggedField::B => _korvo::__private229::Result::map(
                <Point<'static> as _korvo::Deserialize>::deserialize(__deserializer),
                Tagged::B,
            ),
            TaggedField::C => {
                match _korvo::Deserializer::deserialize_any(__deserializer, RectVisitor)? {
                    Shape::Rect { w } => _korvo::__private229::Ok(Tagged::C { w }),
                    _ => unreachable!(),
                }
            }
        }
    }
}

#[test]
fn internally_tagged_variants() {
    check_de(
        &[
            Struct {
                name: "Tagged",
                len: 1,
            },
            Str("type"),
            Str("Empty"),
            StructEnd,
        ],
        Tagged::A,
    );
    // The tag may come anywhere; the rest goes to the variant in order.
    check_de(
        &[
            Map { len: Option::None },
            Str("x"),
            U8(1),
            Str("type"),
            BorrowedStr("Circle"),
            Str("label"),
            Some,
            BorrowedStr("l"),
            MapEnd,
        ],
        Tagged::B(Point {
            x: 1,
            label: Option::Some("l"),
        }),
    );
    check_de(
        &[
            Map { len: Option::None },
            Str("type"),
            String("Rect"),
            Str("w"),
            U8(4),
            MapEnd,
        ],
        Tagged::C { w: 4 },
    );
    // A unit variant ignores whatever else the map holds.
    check_de(
        &[
            Map { len: Option::None },
            Str("type"),
            Str("Empty"),
            Str("w"),
            U8(4),
            MapEnd,
        ],
        Tagged::A,
    );
    check_de(
        &[Seq { len: Option::None }, Str("Empty"), U8(6), SeqEnd],
        Tagged::A,
    );
    check_de_error::<Tagged>(
        &[Map { len: Option::None }, Str("w"), U8(4), MapEnd],
        "missing field `type`",
    );
    check_de_error::<Tagged>(
        &[
            Map { len: Option::None },
            Str("type"),
            Str("Empty"),
            Str("type"),
            Str("Empty"),
            MapEnd,
        ],
        "duplicate field `type`",
    );
    check_de_error::<Tagged>(
        &[Seq { len: Option::None }, SeqEnd],
        "invalid length 0, expected internally tagged enum Tagged",
    );
    check_de_error::<Tagged>(
        &[
            Map { len: Option::None },
            Str("type"),
            Str("Circle"),
            MapEnd,
        ],
        "missing field `x`",
    );
    check_de_error::<Tagged>(
        &[Map { len: Option::None }, Str("type"), Str("Nope"), MapEnd],
        "unknown variant `Nope`, expected one of `Empty`, `Circle`, `Pair`, `Rect`",
    );
}

#[test]
fn content_replays_every_shape() {
    use _korvo::__private229::de::{Content, ContentDeserializer, ContentVisitor};
    use _korvo::de::DeserializeSeed;

    let events: &'static [Event] = &[
        Seq { len: Option::None },
        Bool(true),
        I8(-1),
        U64(2),
        F32(0.5),
        Char('c'),
        Str("s"),
        BorrowedStr("b"),
        Bytes(b"y"),
        None,
        Some,
        U8(1),
        Unit,
        NewtypeStruct { name: "N" },
        U8(3),
        Map { len: Option::None },
        Str("k"),
        Unit,
        MapEnd,
        SeqEnd,
    ];
    let mut reader = crate::de::Reader::new(events);
    let content = ContentVisitor::new().deserialize(&mut reader).unwrap();
    assert!(reader.rest().is_empty());
    assert_eq!(
        content,
        Content::Seq(vec![
            Content::Bool(true),
            Content::I8(-1),
            Content::U64(2),
            Content::F32(0.5),
            Content::Char('c'),
            Content::String("s".into()),
            Content::Str("b"),
            Content::ByteBuf(b"y".to_vec()),
            Content::None,
            Content::Some(Box::new(Content::U8(1))),
            Content::Unit,
            Content::Newtype(Box::new(Content::U8(3))),
            Content::Map(vec![(Content::String("k".into()), Content::Unit)]),
        ])
    );

    type Replayed = (
        bool,
        i64,
        u8,
        f64,
        char,
        std::string::String,
        &'static str,
        std::string::String,
    );
    let replay = |content: Content<'static>| ContentDeserializer::<crate::Error>::new(content);
    let seq = Content::Seq(vec![
        Content::Bool(true),
        Content::I8(-1),
        Content::U64(2),
        Content::F32(0.5),
        Content::Char('c'),
        Content::String("s".into()),
        Content::Str("b"),
        Content::ByteBuf(b"y".to_vec()),
    ]);
    let value = Replayed::deserialize(replay(seq)).unwrap();
    assert_eq!(value, (true, -1, 2, 0.5, 'c', "s".into(), "b", "y".into()));
    assert_eq!(
        Option::<u8>::deserialize(replay(Content::Unit)),
        Ok(Option::None)
    );
    assert_eq!(
        Option::<u8>::deserialize(replay(Content::U8(1))),
        Ok(Option::Some(1))
    );
    assert_eq!(
        Option::<u8>::deserialize(replay(Content::Some(Box::new(Content::U8(2))))),
        Ok(Option::Some(2))
    );
    // A borrowed `&str` needs the borrowed form.
    assert_eq!(
        <&str>::deserialize(replay(Content::String("o".into())))
            .unwrap_err()
            .to_string(),
        "invalid type: string \"o\", expected a borrowed string"
    );
    // A sequence longer than the visitor reads is an error.
    assert_eq!(
        <(u8,)>::deserialize(replay(Content::Seq(vec![Content::U8(1), Content::U8(2)])))
            .unwrap_err()
            .to_string(),
        "invalid length 2, expected 1 elements in sequence"
    );
    let enum_content = Content::Map(vec![(Content::Str("Circle"), Content::U32(4))]);
    assert_eq!(
        Shape::deserialize(replay(enum_content)),
        Ok(Shape::Circle(4))
    );
    assert_eq!(
        Shape::deserialize(replay(Content::Str("Empty"))),
        Ok(Shape::Empty)
    );
    assert_eq!(
        Shape::deserialize(replay(Content::Map(vec![])))
            .unwrap_err()
            .to_string(),
        "invalid value: map, expected map with a single key"
    );
    assert_eq!(
        Shape::deserialize(replay(Content::U8(1)))
            .unwrap_err()
            .to_string(),
        "invalid type: integer `1`, expected string or map"
    );
}

/// Adjacently tagged: `#[korvo(tag = "t", content = "c")] enum Adjacent
/// { A, B(u8) }`, keys through the runtime's key seeds.
#[derive(Debug, PartialEq)]
enum Adjacent {
    A,
    B(u8),
}

enum AdjacentField {
    A,
    B,
}

impl<'de> _korvo::Deserialize<'de> for AdjacentField {
    fn deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, __D::Error>
    where
        __D: _korvo::Deserializer<'de>,
    {
        match ShapeField::deserialize(__deserializer)? {
            ShapeField::Empty => Ok(AdjacentField::A),
            _ => Ok(AdjacentField::B),
        }
    }
}

fn adjacent<'de, A: _korvo::de::MapAccess<'de>>(
    mut map: A,
    deny: bool,
) -> Result<Adjacent, A::Error> {
    use _korvo::__private229::de::{
        AdjacentlyTaggedEnumVariantSeed, ContentDeserializer, ContentVisitor, TagContentOtherField,
        TagContentOtherFieldVisitor, TagOrContentField, TagOrContentFieldVisitor,
    };
    use _korvo::de::Error;
    let mut tag = Option::None;
    let mut content = Option::None;
    loop {
        let key = if deny {
            match map.next_key_seed(TagOrContentFieldVisitor {
                tag: "t",
                content: "c",
            })? {
                Option::Some(TagOrContentField::Tag) => Option::Some(TagContentOtherField::Tag),
                Option::Some(TagOrContentField::Content) => {
                    Option::Some(TagContentOtherField::Content)
                }
                Option::None => Option::None,
            }
        } else {
            map.next_key_seed(TagContentOtherFieldVisitor {
                tag: "t",
                content: "c",
            })?
        };
        match key {
            Option::Some(TagContentOtherField::Tag) => {
                tag = Option::Some(map.next_value_seed(AdjacentlyTaggedEnumVariantSeed::<
                    AdjacentField,
                > {
                    enum_name: "Adjacent",
                    variants: &["A", "B"],
                    fields_enum: PhantomData,
                })?);
            }
            Option::Some(TagContentOtherField::Content) => {
                content = Option::Some(map.next_value_seed(ContentVisitor::new())?);
            }
            Option::Some(TagContentOtherField::Other) => {
                map.next_value::<_korvo::de::IgnoredAny>()?;
            }
            Option::None => break,
        }
    }
    match (tag, content) {
        (Option::None, _) => Err(A::Error::missing_field("t")),
        (Option::Some(AdjacentField::A), _) => Ok(Adjacent::A),
        (Option::Some(AdjacentField::B), Option::None) => {
            _korvo::__private229::de::missing_field("c").map(Adjacent::B)
        }
        (Option::Some(AdjacentField::B), Option::Some(c)) => {
            u8::deserialize(ContentDeserializer::<A::Error>::new(c)).map(Adjacent::B)
        }
    }
}

struct AdjacentVisitor(bool);

impl<'de> _korvo::de::Visitor<'de> for AdjacentVisitor {
    type Value = Adjacent;
    fn expecting(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
        f.write_str("adjacently tagged enum Adjacent")
    }
    fn visit_map<A: _korvo::de::MapAccess<'de>>(self, map: A) -> Result<Adjacent, A::Error> {
        adjacent(map, self.0)
    }
}

#[derive(Debug, PartialEq)]
struct Strict(Adjacent);

impl<'de> _korvo::Deserialize<'de> for Adjacent {
    fn deserialize<D: _korvo::Deserializer<'de>>(d: D) -> Result<Self, D::Error> {
        d.deserialize_struct("Adjacent", &["t", "c"], AdjacentVisitor(false))
    }
}

impl<'de> _korvo::Deserialize<'de> for Strict {
    fn deserialize<D: _korvo::Deserializer<'de>>(d: D) -> Result<Self, D::Error> {
        d.deserialize_struct("Adjacent", &["t", "c"], AdjacentVisitor(true))
            .map(Strict)
    }
}

#[test]
fn adjacent_keys_and_tag() {
    let b: &'static [Event] = &[
        Struct {
            name: "Adjacent",
            len: 2,
        },
        Str("t"),
        UnitVariant {
            name: "Adjacent",
            variant: "Circle",
        },
        Str("c"),
        U8(2),
        StructEnd,
    ];
    check_de(b, Adjacent::B(2));
    check_de(b, Strict(Adjacent::B(2)));
    check_de(
        &[
            Map { len: Option::None },
            Str("c"),
            U8(2),
            Str("x"),
            Bool(true),
            U64(0),
            Str("Circle"),
            MapEnd,
        ],
        Adjacent::B(2),
    );
    check_de(
        &[Map { len: Option::None }, Str("t"), Str("Empty"), MapEnd],
        Adjacent::A,
    );
    check_de_error::<Strict>(
        &[Map { len: Option::None }, Str("x"), Bool(true), MapEnd],
        "invalid value: string \"x\", expected \"t\" or \"c\"",
    );
    check_de_error::<Adjacent>(
        &[Map { len: Option::None }, Str("t"), Str("Circle"), MapEnd],
        "missing field `c`",
    );
    check_de_error::<Adjacent>(
        &[Map { len: Option::None }, Str("t"), Str("Nope"), MapEnd],
        "unknown variant `Nope`, expected one of `Empty`, `Circle`, `Pair`, `Rect`",
    );
    check_de_error::<Adjacent>(
        &[
            Map { len: Option::None },
            Str("t"),
            NewtypeVariant {
                name: "Adjacent",
                variant: "Empty",
            },
            U8(1),
            MapEnd,
        ],
        "invalid type: newtype variant, expected unit variant",
    );
}

/// `struct Outer<T> { id: u8, #[korvo(flatten)] inner: T }` with and
/// without `deny_unknown_fields`.
#[derive(Debug, PartialEq)]
struct Outer<T> {
    id: u8,
    inner: T,
}

struct OuterVisitor<T>(bool, PhantomData<T>);

impl<'de, T: _korvo::Deserialize<'de>> _korvo::de::Visitor<'de> for OuterVisitor<T> {
    type Value = Outer<T>;
    fn expecting(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
        f.write_str("struct Outer")
    }
    fn visit_map<__A>(self, mut __map: __A) -> Result<Outer<T>, __A::Error>
    where
        __A: _korvo::de::MapAccess<'de>,
    {
        use _korvo::__private229::de::Content;
        let mut __field0: Option<u8> = Option::None;
        let mut __collect =
            _korvo::__private229::Vec::<_korvo::__private229::Option<(Content, Content)>>::new();
        while let Option::Some(__key) = _korvo::de::MapAccess::next_key_seed(
            &mut __map,
            _korvo::__private229::de::ContentVisitor::new(),
        )? {
            if _korvo::__private229::de::content_as_str(&__key) == Option::Some("id") {
                __field0 = Option::Some(_korvo::de::MapAccess::next_value::<u8>(&mut __map)?);
            } else {
                __collect.push(_korvo::__private229::Some((
                    __key,
                    _korvo::de::MapAccess::next_value_seed(
                        &mut __map,
                        _korvo::__private229::de::ContentVisitor::new(),
                    )?,
                )));
            }
        }
        let __field0 = match __field0 {
            Option::Some(v) => v,
            Option::None => _korvo::__private229::de::missing_field("id")?,
        };
        let __field1: T =
            _korvo::de::Deserialize::deserialize(_korvo::__private229::de::FlatMapDeserializer(
                &mut __collect,
                _korvo::__private229::PhantomData,
            ))?;
        if self.0 {
            if let _korvo::__private229::Some(_korvo::__private229::Some((__key, _))) = __collect
                .into_iter()
                .filter(_korvo::__private229::Option::is_some)
                .next()
            {
                if let _korvo::__private229::Some(__key) =
                    _korvo::__private229::de::content_as_str(&__key)
                {
                    return _korvo::__private229::Err(_korvo::de::Error::custom(format_args!(
                        "unknown field `{}`",
                        &__key
                    )));
                } else {
                    return _korvo::__private229::Err(_korvo::de::Error::custom(format_args!(
                        "unexpected map key"
                    )));
                }
            }
        }
        Ok(Outer {
            id: __field0,
            inner: __field1,
        })
    }
}

impl<'de, T: _korvo::Deserialize<'de>> _korvo::Deserialize<'de> for Outer<T> {
    fn deserialize<D: _korvo::Deserializer<'de>>(d: D) -> Result<Self, D::Error> {
        d.deserialize_map(OuterVisitor(false, PhantomData))
    }
}

#[derive(Debug, PartialEq)]
struct Deny<T>(Outer<T>);

impl<'de, T: _korvo::Deserialize<'de>> _korvo::Deserialize<'de> for Deny<T> {
    fn deserialize<D: _korvo::Deserializer<'de>>(d: D) -> Result<Self, D::Error> {
        d.deserialize_map(OuterVisitor(true, PhantomData)).map(Deny)
    }
}

#[test]
fn flatten_hands_out_the_left_entries() {
    let point: &'static [Event] = &[
        Map { len: Option::None },
        Str("x"),
        U8(1),
        Str("id"),
        U8(7),
        Str("more"),
        U8(0),
        MapEnd,
    ];
    let expected = || Outer {
        id: 7,
        inner: Point {
            x: 1,
            label: Option::None,
        },
    };
    check_de(point, expected());
    check_de_error::<Deny<Point>>(point, "unknown field `more`");
    // A map sees every entry left, and leaves them for the check.
    let map: BTreeMap<std::string::String, u8> =
        [("x".into(), 1), ("more".into(), 0)].into_iter().collect();
    check_de(point, Outer { id: 7, inner: map });
    check_de(
        point,
        Outer {
            id: 7,
            inner: Option::Some(expected().inner),
        },
    );
    check_de(point, Outer { id: 7, inner: () });
    check_de(
        &[
            Map { len: Option::None },
            Str("id"),
            U8(7),
            Str("Circle"),
            U32(2),
            MapEnd,
        ],
        Outer {
            id: 7,
            inner: Shape::Circle(2),
        },
    );
    check_de(
        &[
            Map { len: Option::None },
            Str("id"),
            U8(7),
            Str("Rect"),
            Map { len: Option::None },
            Str("w"),
            U8(5),
            MapEnd,
            MapEnd,
        ],
        Deny(Outer {
            id: 7,
            inner: Shape::Rect { w: 5 },
        }),
    );
    check_de_error::<Outer<Shape>>(
        &[Map { len: Option::None }, Str("id"), U8(7), MapEnd],
        "no variant of enum Shape found in flattened data",
    );
    check_de_error::<Outer<u8>>(point, "can only flatten structs and maps (got an integer)");
    check_de_error::<Outer<Vec<u8>>>(point, "can only flatten structs and maps (got a sequence)");
    check_de_error::<Deny<()>>(
        &[
            Map { len: Option::None },
            Str("id"),
            U8(7),
            U8(1),
            U8(2),
            MapEnd,
        ],
        "unexpected map key",
    );
}

#[test]
fn borrowed_cows_and_identifiers() {
    use _korvo::__private229::de::{
        borrow_cow_bytes, borrow_cow_str, Borrowed, IdentifierDeserializer,
    };
    let read =
        |events: &'static [Event]| borrow_cow_str(&mut crate::de::Reader::new(events)).unwrap();
    assert!(matches!(read(&[BorrowedStr("b")]), Cow::Borrowed("b")));
    assert!(matches!(read(&[Str("o")]), Cow::Owned(s) if s == "o"));
    assert!(matches!(read(&[String("o")]), Cow::Owned(s) if s == "o"));
    let bytes =
        |events: &'static [Event]| borrow_cow_bytes(&mut crate::de::Reader::new(events)).unwrap();
    assert!(matches!(bytes(&[BorrowedBytes(b"b")]), Cow::Borrowed(b"b")));
    assert!(matches!(bytes(&[ByteBuf(b"o")]), Cow::Owned(v) if v == b"o"));
    assert!(matches!(bytes(&[BorrowedStr("s")]), Cow::Borrowed(b"s")));

    type E = crate::Error;
    let borrowed: &'static str = "name";
    assert_eq!(
        <&str>::deserialize(IdentifierDeserializer::<E>::from(Borrowed(borrowed))),
        Ok("name")
    );
    assert_eq!(
        <&[u8]>::deserialize(IdentifierDeserializer::<E>::from(Borrowed(&b"raw"[..]))),
        Ok(&b"raw"[..])
    );
    assert_eq!(
        u8::deserialize(IdentifierDeserializer::<E>::from(3u64)),
        Ok(3)
    );
    let owned = std::string::String::from("text");
    assert_eq!(
        std::string::String::deserialize(IdentifierDeserializer::<E>::from(owned.as_str())),
        Ok("text".into())
    );
    assert_eq!(
        <&str>::deserialize(IdentifierDeserializer::<E>::from(owned.as_str()))
            .unwrap_err()
            .to_string(),
        "invalid type: string \"text\", expected a borrowed string"
    );
    assert_eq!(
        std::string::String::deserialize(IdentifierDeserializer::<E>::from(owned.as_bytes())),
        Ok("text".into())
    );
}

#[test]
fn round_trips_through_the_recorder() {
    for (value, events) in shape_cases() {
        check_ser(&SerShape(&value), events);
    }
}

/// The recorder's events for a `Shape`, to check that the reader takes
/// exactly what the recorder writes.
struct SerShape<'a>(&'a Shape);

impl _korvo::Serialize for SerShape<'_> {
    fn serialize<S: _korvo::Serializer>(&self, s: S) -> Result<S::Ok, S::Error> {
        use _korvo::ser::{SerializeStructVariant, SerializeTupleVariant};
        match *self.0 {
            Shape::Empty => s.serialize_unit_variant("Shape", 0, "Empty"),
            Shape::Circle(ref r) => s.serialize_newtype_variant("Shape", 1, "Circle", r),
            Shape::Pair(ref a, ref b) => {
                let mut t = s.serialize_tuple_variant("Shape", 2, "Pair", 2)?;
                t.serialize_field(a)?;
                t.serialize_field(b)?;
                t.end()
            }
            Shape::Rect { ref w } => {
                let mut t = s.serialize_struct_variant("Shape", 3, "Rect", 1)?;
                t.serialize_field("w", w)?;
                t.end()
            }
        }
    }
}

#[test]
#[should_panic(expected = "values differ")]
fn check_de_rejects_another_value() {
    check_de(&[U8(1)], 2u8);
}

#[test]
#[should_panic(expected = "events left unread: [U8(2)]")]
fn check_de_rejects_unread_events() {
    check_de(&[U8(1), U8(2)], 1u8);
}

#[test]
#[should_panic(expected = "deserialization failed with `invalid type: string \"s\", expected u8`")]
fn check_de_rejects_an_error() {
    check_de(&[Str("s")], 1u8);
}

#[test]
#[should_panic(expected = "but deserialization gave 1")]
fn check_de_error_rejects_success() {
    check_de_error::<u8>(&[U8(1)], "boom");
}

#[test]
#[should_panic(expected = "errors differ")]
fn check_de_error_rejects_another_message() {
    check_de_error::<u8>(&[Str("s")], "invalid type: string \"s\", expected u8 ");
}
