//! Remote derives: mirrors of types that another crate owns, serialized
//! through `with` on the fields that hold them.

#![deny(warnings)]

use korvo_check::Event::*;
use korvo_check::{check_ser, check_ser_error};
use korvo_derive::Serialize;
use korvo_derive_ser_remote::{Boxed, Either, Level, Meters, PackedPair, Point, Secret};

#[derive(Serialize)]
#[korvo(remote = "Point")]
struct PointDef {
    x: i32,
    #[korvo(rename = "why")]
    y: i32,
}

#[derive(Serialize)]
#[korvo(remote = "korvo_derive_ser_remote::Meters")]
struct MetersDef(f64);

#[derive(Serialize)]
#[korvo(remote = "Secret")]
struct SecretDef {
    #[korvo(getter = "Secret::id")]
    id: u32,
    #[korvo(
        getter = "Secret::label",
        skip_serializing_if = "std::string::String::is_empty"
    )]
    label: std::string::String,
}

#[derive(Serialize)]
#[korvo(remote = "Boxed")]
struct BoxedDef<T> {
    value: T,
    #[korvo(skip_serializing)]
    count: usize,
}

#[derive(Serialize)]
#[korvo(remote = "PackedPair")]
#[repr(packed)]
struct PackedPairDef {
    a: u8,
    #[korvo(skip_serializing_if = "is_zero")]
    b: u32,
}

fn is_zero(v: &u32) -> bool {
    *v == 0
}

#[derive(Serialize)]
#[korvo(remote = "Level")]
#[non_exhaustive]
enum LevelDef {
    Low,
    Custom(u8),
    Named { name: &'static str },
}

#[derive(Serialize)]
struct Holder {
    #[korvo(with = "PointDef")]
    point: Point,
    #[korvo(with = "MetersDef")]
    meters: Meters,
    #[korvo(serialize_with = "SecretDef::serialize")]
    secret: Secret,
    #[korvo(with = "BoxedDef")]
    boxed: Boxed<&'static str>,
    #[korvo(with = "PackedPairDef")]
    packed: PackedPair,
}

#[derive(Serialize)]
#[korvo(transparent)]
struct ViaLevel(#[korvo(with = "LevelDef")] Level);

#[derive(Serialize)]
#[korvo(transparent)]
struct ViaSecret(#[korvo(with = "SecretDef")] Secret);

#[test]
fn remote_structs() {
    check_ser(
        &Holder {
            point: Point { x: 1, y: -2 },
            meters: Meters(2.5),
            secret: Secret::new(7, "seven"),
            boxed: Boxed {
                value: "v",
                count: 3,
            },
            packed: PackedPair { a: 1, b: 2 },
        },
        &[
            Struct {
                name: "Holder",
                len: 5,
            },
            Str("point"),
            Struct {
                name: "PointDef",
                len: 2,
            },
            Str("x"),
            I32(1),
            Str("why"),
            I32(-2),
            StructEnd,
            Str("meters"),
            NewtypeStruct { name: "MetersDef" },
            F64(2.5),
            Str("secret"),
            Struct {
                name: "SecretDef",
                len: 2,
            },
            Str("id"),
            U32(7),
            Str("label"),
            Str("seven"),
            StructEnd,
            Str("boxed"),
            Struct {
                name: "BoxedDef",
                len: 1,
            },
            Str("value"),
            Str("v"),
            StructEnd,
            Str("packed"),
            Struct {
                name: "PackedPairDef",
                len: 2,
            },
            Str("a"),
            U8(1),
            Str("b"),
            U32(2),
            StructEnd,
            StructEnd,
        ],
    );
    // The getter's value is what the skip predicate sees.
    check_ser(
        &ViaSecret(Secret::new(1, "")),
        &[
            Struct {
                name: "SecretDef",
                len: 1,
            },
            Str("id"),
            U32(1),
            StructEnd,
        ],
    );
}

#[test]
fn remote_non_exhaustive_enum() {
    check_ser(
        &ViaLevel(Level::Low),
        &[UnitVariant {
            name: "LevelDef",
            variant: "Low",
        }],
    );
    check_ser(
        &ViaLevel(Level::Custom(3)),
        &[
            NewtypeVariant {
                name: "LevelDef",
                variant: "Custom",
            },
            U8(3),
        ],
    );
    check_ser(
        &ViaLevel(Level::Named { name: "n" }),
        &[
            StructVariant {
                name: "LevelDef",
                variant: "Named",
                len: 1,
            },
            Str("name"),
            Str("n"),
            StructVariantEnd,
        ],
    );
    check_ser_error(
        &ViaLevel(Level::Future),
        &[],
        "enum variant cannot be serialized: it is not listed in the remote definition",
    );
}

#[derive(Serialize)]
#[korvo(remote = "Either")]
enum EitherDef<L, R> {
    Left(L),
    Right { r: R },
}

/// A mirror of one instantiation of a generic remote type.
#[derive(Serialize)]
#[korvo(remote = "korvo_derive_ser_remote::Boxed<u8>")]
struct BoxedU8Def {
    #[korvo(serialize_with = "doubled")]
    value: u8,
    count: usize,
}

fn doubled<S: korvo::Serializer>(v: &u8, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_u16(u16::from(*v) * 2)
}

// Messages name the remote type, not the mirror.
#[derive(Serialize)]
#[korvo(remote = "korvo_derive_ser_remote::Level")]
#[non_exhaustive]
enum LevelSkipDef {
    Low,
    #[korvo(skip_serializing)]
    Custom(u8),
}

#[derive(Serialize)]
#[korvo(remote = "Level", tag = "type")]
#[non_exhaustive]
enum LevelTaggedDef {
    Custom(u8),
    Named { name: &'static str },
}

#[derive(Serialize)]
struct MoreHolder {
    #[korvo(with = "EitherDef")]
    left: Either<u8, &'static str>,
    #[korvo(with = "EitherDef")]
    right: Either<u8, &'static str>,
    #[korvo(with = "BoxedU8Def")]
    boxed: Boxed<u8>,
}

#[derive(Serialize)]
#[korvo(transparent)]
struct ViaLevelSkip(#[korvo(with = "LevelSkipDef")] Level);

#[derive(Serialize)]
#[korvo(transparent)]
struct ViaLevelTagged(#[korvo(with = "LevelTaggedDef")] Level);

#[test]
fn remote_generics_and_messages() {
    check_ser(
        &MoreHolder {
            left: Either::Left(1),
            right: Either::Right { r: "r" },
            boxed: Boxed { value: 4, count: 2 },
        },
        &[
            Struct {
                name: "MoreHolder",
                len: 3,
            },
            Str("left"),
            NewtypeVariant {
                name: "EitherDef",
                variant: "Left",
            },
            U8(1),
            Str("right"),
            StructVariant {
                name: "EitherDef",
                variant: "Right",
                len: 1,
            },
            Str("r"),
            Str("r"),
            StructVariantEnd,
            Str("boxed"),
            Struct {
                name: "BoxedU8Def",
                len: 2,
            },
            Str("value"),
            U16(8),
            Str("count"),
            U64(2),
            StructEnd,
            StructEnd,
        ],
    );
    check_ser(
        &ViaLevelSkip(Level::Low),
        &[UnitVariant {
            name: "LevelSkipDef",
            variant: "Low",
        }],
    );
    check_ser_error(
        &ViaLevelSkip(Level::Custom(1)),
        &[],
        "the enum variant Level::Custom cannot be serialized",
    );
    check_ser_error(
        &ViaLevelTagged(Level::Custom(1)),
        &[],
        "cannot serialize tagged newtype variant Level::Custom containing an integer",
    );
    check_ser(
        &ViaLevelTagged(Level::Named { name: "n" }),
        &[
            Struct {
                name: "LevelTaggedDef",
                len: 2,
            },
            Str("type"),
            Str("Named"),
            Str("name"),
            Str("n"),
            StructEnd,
        ],
    );
    check_ser_error(
        &ViaLevelTagged(Level::Low),
        &[],
        "enum variant cannot be serialized: it is not listed in the remote definition",
    );
}
