//! `from`, `try_from`, `transparent`, identifier enums, remote types, the
//! runtime path and the `'static` impl, read back from event lists.

#![deny(warnings)]

use std::borrow::Cow;
use std::fmt::Debug;

use korvo_check::Event::{
    Bool, BorrowedBytes, BorrowedStr, Bytes, Map, MapEnd, NewtypeStruct, NewtypeVariant, Seq,
    SeqEnd, Str, Struct, StructEnd, StructVariant, StructVariantEnd, TupleVariant, TupleVariantEnd,
    UnitVariant, U32, U64, U8,
};
use korvo_check::{check_de, check_de_error, Event};
use korvo_derive::Deserialize;

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(from = "u8")]
struct Doubled(u16);

impl From<u8> for Doubled {
    fn from(v: u8) -> Self {
        Doubled(u16::from(v) * 2)
    }
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(try_from = "i64")]
struct Even(i64);

impl TryFrom<i64> for Even {
    type Error = String;
    fn try_from(v: i64) -> Result<Self, String> {
        if v % 2 == 0 {
            Ok(Even(v))
        } else {
            Err(format!("{} is odd", v))
        }
    }
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(transparent)]
struct Wrapper {
    inner: Vec<u8>,
    #[korvo(skip)]
    note: Option<String>,
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(transparent)]
struct Borrows<'a>(&'a str);

#[test]
fn conversions_and_transparent() {
    check_de(&[U8(4)], Doubled(8));
    check_de_error::<Doubled>(&[Str("x")], "invalid type: string \"x\", expected u8");
    check_de(&[U8(4)], Even(4));
    check_de_error::<Even>(&[U8(3)], "3 is odd");
    check_de(
        &[Seq { len: None }, U8(1), SeqEnd],
        Wrapper {
            inner: vec![1],
            note: None,
        },
    );
    check_de(&[BorrowedStr("b")], Borrows("b"));
    check_de_error::<Borrows>(
        &[NewtypeStruct { name: "Borrows" }, BorrowedStr("b")],
        "invalid type: newtype struct, expected a borrowed string",
    );
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(field_identifier, rename_all = "lowercase")]
enum Key {
    Alpha,
    Beta,
    Other(String),
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(variant_identifier)]
enum Which {
    First,
    #[korvo(alias = "2nd")]
    Second,
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(field_identifier)]
enum Catch {
    Known,
    #[korvo(other)]
    Rest,
}

#[test]
fn identifier_enums() {
    check_de(&[Str("alpha")], Key::Alpha);
    check_de(&[BorrowedStr("beta")], Key::Beta);
    check_de(&[Bytes(b"beta")], Key::Beta);
    check_de(&[U64(0)], Key::Alpha);
    check_de(&[Str("gamma")], Key::Other("gamma".into()));
    check_de(&[BorrowedStr("delta")], Key::Other("delta".into()));
    check_de(&[Str("First")], Which::First);
    check_de(&[Str("2nd")], Which::Second);
    check_de(&[U8(1)], Which::Second);
    check_de_error::<Which>(
        &[Str("Third")],
        "unknown variant `Third`, expected one of `First`, `2nd`, `Second`",
    );
    check_de_error::<Which>(
        &[U64(2)],
        "invalid value: integer `2`, expected variant index 0 <= i < 2",
    );
    check_de(&[Str("Known")], Catch::Known);
    check_de(&[Str("unknown")], Catch::Rest);
    check_de(&[U64(7)], Catch::Rest);
}

mod other_crate {
    #[derive(Debug, PartialEq)]
    pub struct Duration {
        pub secs: u64,
        pub nanos: u32,
    }

    #[derive(Debug, PartialEq)]
    pub enum Shape {
        Dot,
        Line(u8, u8),
    }
}

#[derive(Deserialize)]
#[korvo(remote = "other_crate::Duration")]
struct DurationDef {
    secs: u64,
    nanos: u32,
}

#[derive(Deserialize)]
#[korvo(remote = "other_crate::Shape")]
enum ShapeDef {
    Dot,
    Line(u8, u8),
}

#[derive(Deserialize, Debug, PartialEq)]
struct UsesRemote {
    #[korvo(with = "DurationDef")]
    took: other_crate::Duration,
    #[korvo(with = "ShapeDef")]
    shape: other_crate::Shape,
}

#[test]
fn remote_types() {
    check_de(
        &[
            Map { len: None },
            Str("took"),
            Struct {
                name: "DurationDef",
                len: 2,
            },
            Str("secs"),
            U64(1),
            Str("nanos"),
            U32(2),
            StructEnd,
            Str("shape"),
            TupleVariant {
                name: "ShapeDef",
                variant: "Line",
                len: 2,
            },
            U8(1),
            U8(2),
            TupleVariantEnd,
            MapEnd,
        ],
        UsesRemote {
            took: other_crate::Duration { secs: 1, nanos: 2 },
            shape: other_crate::Shape::Line(1, 2),
        },
    );
    // The remote derive is an inherent function giving the remote type;
    // the names passed on are the definition's, the messages name the
    // remote type.
    let mut reader = korvo_check::Reader::new(&[UnitVariant {
        name: "ShapeDef",
        variant: "Dot",
    }]);
    assert_eq!(
        ShapeDef::deserialize(&mut reader),
        Ok(other_crate::Shape::Dot)
    );
    let mut reader = korvo_check::Reader::new(&[
        Struct {
            name: "DurationDef",
            len: 0,
        },
        StructEnd,
    ]);
    assert_eq!(
        DurationDef::deserialize(&mut reader)
            .unwrap_err()
            .to_string(),
        "missing field `secs`"
    );
    let mut reader = korvo_check::Reader::new(&[U8(1)]);
    assert_eq!(
        DurationDef::deserialize(&mut reader)
            .unwrap_err()
            .to_string(),
        "invalid type: integer `1`, expected struct Duration"
    );
}

mod runtime_path {
    pub mod inner {
        pub use ::korvo as rt;
    }
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(crate = "runtime_path::inner::rt")]
struct ThroughPath {
    v: bool,
}

#[derive(Deserialize, Debug, PartialEq)]
struct StaticBorrow {
    #[korvo(borrow = "'static")]
    s: Cow<'static, str>,
    plain: &'static str,
}

#[derive(Deserialize, Debug, PartialEq)]
enum Borrowing<'a> {
    #[korvo(borrow)]
    Text(Cow<'a, str>),
    Plain(&'a str),
    Fields {
        #[korvo(borrow)]
        c: Cow<'a, str>,
    },
}

#[test]
fn crate_path_and_borrowing() {
    check_de(
        &[Map { len: None }, Str("v"), Bool(true), MapEnd],
        ThroughPath { v: true },
    );
    let events: &'static [Event] = &[
        Map { len: None },
        Str("s"),
        BorrowedStr("x"),
        Str("plain"),
        BorrowedStr("p"),
        MapEnd,
    ];
    let value: StaticBorrow = korvo_check::read(events).unwrap();
    assert!(matches!(value.s, Cow::Borrowed("x")));
    assert_eq!(value.plain, "p");
    let text: Borrowing = korvo_check::read(&[
        NewtypeVariant {
            name: "Borrowing",
            variant: "Text",
        },
        BorrowedStr("t"),
    ])
    .unwrap();
    assert!(matches!(text, Borrowing::Text(Cow::Borrowed("t"))));
    check_de(
        &[
            NewtypeVariant {
                name: "Borrowing",
                variant: "Plain",
            },
            BorrowedStr("p"),
        ],
        Borrowing::Plain("p"),
    );
    let fields: Borrowing = korvo_check::read(&[
        StructVariant {
            name: "Borrowing",
            variant: "Fields",
            len: 1,
        },
        Str("c"),
        BorrowedStr("f"),
        StructVariantEnd,
    ])
    .unwrap();
    assert!(matches!(
        fields,
        Borrowing::Fields {
            c: Cow::Borrowed("f")
        }
    ));
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(field_identifier)]
enum KeyRef<'a> {
    Known,
    Other(&'a str),
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(field_identifier)]
enum Indexed {
    Known,
    Other(u64),
}

#[test]
fn identifier_catch_all_keeps_the_borrow() {
    check_de(&[BorrowedStr("Known")], KeyRef::Known);
    check_de(&[BorrowedStr("free")], KeyRef::Other("free"));
    // An owned key cannot become a borrowed one.
    check_de_error::<KeyRef>(
        &[Str("free")],
        "invalid type: string \"free\", expected a borrowed string",
    );
    check_de(&[U64(0)], Indexed::Known);
    check_de(&[U8(5)], Indexed::Other(5));
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(field_identifier)]
enum StaticKey {
    Id,
    Name,
    Other(&'static str),
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(field_identifier)]
enum OwnedKey {
    Id,
    Name,
    Other(String),
}

#[derive(Deserialize, Debug, PartialEq)]
#[korvo(field_identifier)]
enum LentKey<'a> {
    Id,
    Name,
    Other(&'a str),
}

const NOT_BORROWED: &str = "invalid type: string \"free\", expected a borrowed string";

/// Known names give their variant, borrowed keys the catch-all; an owned
/// key gives `owned`, or when that is none fails as a borrowed string does.
#[track_caller]
fn check_catch_all<T>(id: T, name: T, other: fn(&'static str) -> T, owned: Option<T>)
where
    T: korvo::Deserialize<'static> + PartialEq + Debug,
{
    check_de(&[Str("Id")], id);
    check_de(&[BorrowedStr("Name")], name);
    check_de(&[BorrowedStr("free")], other("free"));
    check_de(&[BorrowedBytes(b"free")], other("free"));
    match owned {
        Some(value) => check_de(&[Str("free")], value),
        None => check_de_error::<T>(&[Str("free")], NOT_BORROWED),
    }
}

#[test]
fn identifier_catch_all_borrowing_static() {
    check_catch_all(StaticKey::Id, StaticKey::Name, StaticKey::Other, None);
    // The same refusal as a plain `'static` string.
    check_de_error::<&'static str>(&[Str("free")], NOT_BORROWED);
    check_catch_all(
        OwnedKey::Id,
        OwnedKey::Name,
        |s| OwnedKey::Other(s.into()),
        Some(OwnedKey::Other("free".into())),
    );
    check_catch_all(LentKey::Id, LentKey::Name, LentKey::Other, None);
}
