//! Derived code next to user items that shadow the names it could
//! otherwise lean on, items declared inside functions, raw identifiers and
//! renaming of variant fields.

#![deny(warnings)]

use korvo_check::Event::*;
use korvo_check::{check_ser, check_ser_error};
use korvo_derive::Serialize;

#[allow(dead_code, non_camel_case_types)]
mod shadows {
    use korvo_derive::Serialize;

    // Every prelude name the generated bodies might have written bare.
    pub struct Ok;
    pub struct Err;
    pub struct Some;
    pub struct None;
    pub struct Result;
    pub struct Option;
    pub struct Vec;
    pub struct String;
    pub struct PhantomData;
    pub trait Clone {}
    pub trait Into {}
    pub trait From {}
    pub trait Serialize {}
    pub trait Serializer {}
    pub struct __S;
    pub mod _korvo {}

    #[derive(::std::clone::Clone, Serialize)]
    #[korvo(into = "u8")]
    pub struct Into8(pub u8);

    impl ::std::convert::From<Into8> for u8 {
        fn from(v: Into8) -> u8 {
            v.0
        }
    }

    #[derive(Serialize)]
    pub struct Inner {
        pub b: u8,
    }

    #[derive(Serialize)]
    pub struct Flat {
        pub a: u8,
        #[korvo(flatten)]
        pub inner: Inner,
        #[korvo(skip_serializing_if = "::std::option::Option::is_none")]
        pub o: ::std::option::Option<u8>,
    }

    #[derive(Serialize)]
    #[korvo(tag = "t", content = "c")]
    pub enum Adjacent<T> {
        Tuple(T, u8),
        #[korvo(skip_serializing)]
        Hidden,
    }

    #[derive(Serialize)]
    #[korvo(tag = "type")]
    pub enum Internal {
        Newtype(Inner),
    }
}

#[test]
fn shadowed_names_do_not_reach_derived_code() {
    check_ser(&shadows::Into8(3), &[U8(3)]);
    check_ser(
        &shadows::Flat {
            a: 1,
            inner: shadows::Inner { b: 2 },
            o: Option::Some(3),
        },
        &[
            Map { len: Option::None },
            Str("a"),
            U8(1),
            Str("b"),
            U8(2),
            Str("o"),
            Some,
            U8(3),
            MapEnd,
        ],
    );
    check_ser(
        &shadows::Adjacent::Tuple(1u8, 2),
        &[
            Struct {
                name: "Adjacent",
                len: 2,
            },
            Str("t"),
            UnitVariant {
                name: "Adjacent",
                variant: "Tuple",
            },
            Str("c"),
            Tuple { len: 2 },
            U8(1),
            U8(2),
            TupleEnd,
            StructEnd,
        ],
    );
    check_ser_error(
        &shadows::Adjacent::<u8>::Hidden,
        &[],
        "the enum variant Adjacent::Hidden cannot be serialized",
    );
    check_ser(
        &shadows::Internal::Newtype(shadows::Inner { b: 4 }),
        &[
            Struct {
                name: "Inner",
                len: 2,
            },
            Str("type"),
            Str("Newtype"),
            Str("b"),
            U8(4),
            StructEnd,
        ],
    );
}

#[test]
fn items_inside_functions() {
    #[derive(Serialize)]
    struct Local {
        a: u8,
    }
    #[derive(Serialize)]
    enum LocalEnum {
        A(Local),
    }
    check_ser(
        &LocalEnum::A(Local { a: 1 }),
        &[
            NewtypeVariant {
                name: "LocalEnum",
                variant: "A",
            },
            Struct {
                name: "Local",
                len: 1,
            },
            Str("a"),
            U8(1),
            StructEnd,
        ],
    );
}

#[derive(Serialize)]
#[korvo(rename_all_fields = "camelCase")]
#[allow(non_camel_case_types)]
enum Fields {
    #[korvo(rename = "match")]
    First {
        first_field: u8,
    },
    #[korvo(rename_all = "SCREAMING_SNAKE_CASE")]
    Second {
        second_field: u8,
        r#type: u8,
    },
    r#loop,
}

#[test]
fn variant_field_names_and_raw_identifiers() {
    check_ser(
        &Fields::First { first_field: 1 },
        &[
            StructVariant {
                name: "Fields",
                variant: "match",
                len: 1,
            },
            Str("firstField"),
            U8(1),
            StructVariantEnd,
        ],
    );
    check_ser(
        &Fields::Second {
            second_field: 1,
            r#type: 2,
        },
        &[
            StructVariant {
                name: "Fields",
                variant: "Second",
                len: 2,
            },
            Str("SECOND_FIELD"),
            U8(1),
            Str("TYPE"),
            U8(2),
            StructVariantEnd,
        ],
    );
    check_ser(
        &Fields::r#loop,
        &[UnitVariant {
            name: "Fields",
            variant: "loop",
        }],
    );
}

#[deprecated]
struct OldType(u8);

#[allow(deprecated)]
fn old_as_u8<S: korvo::Serializer>(v: &OldType, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_u8(v.0)
}

// The wrapper type names the deprecated field type; the item's own allow
// must cover the generated code.
#[derive(Serialize)]
#[allow(deprecated)]
struct HoldsOld {
    #[korvo(serialize_with = "old_as_u8")]
    old: OldType,
}

#[test]
#[allow(deprecated)]
fn allow_deprecated_on_the_item_covers_wrappers() {
    check_ser(
        &HoldsOld { old: OldType(5) },
        &[
            Struct {
                name: "HoldsOld",
                len: 1,
            },
            Str("old"),
            U8(5),
            StructEnd,
        ],
    );
}
