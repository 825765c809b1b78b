//! Shapes whose literal expansion would not compile, and the output the
//! derive gives them instead: each test fails to build if the mend is lost.

#![deny(warnings)]

use korvo_check::check_ser;
use korvo_check::Event::*;
use korvo_derive::Serialize;
use korvo_derive_ser_remote::Secret;

fn as_hex<S: korvo::Serializer>(v: &u32, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str(&format!("{:x}", v))
}

// A packed field cannot be borrowed in place, so the transparent body
// copies it out like every other packed body does.
#[derive(Serialize)]
#[korvo(transparent)]
#[repr(packed)]
struct PackedTransparent {
    value: u32,
}

#[derive(Serialize)]
#[korvo(transparent)]
#[repr(packed)]
struct PackedTransparentWith(#[korvo(serialize_with = "as_hex")] u32);

#[test]
fn transparent_packed() {
    check_ser(&PackedTransparent { value: 7 }, &[U32(7)]);
    check_ser(&PackedTransparentWith(255), &[Str("ff")]);
}

// `Secret`'s fields are private: a transparent mirror must use the getter.
#[derive(Serialize)]
#[korvo(remote = "Secret", transparent)]
struct SecretIdDef {
    #[korvo(getter = "Secret::id")]
    id: u32,
}

#[derive(Serialize)]
#[korvo(transparent)]
struct ViaSecretId(#[korvo(with = "SecretIdDef")] Secret);

#[test]
fn transparent_remote_getter() {
    check_ser(&ViaSecretId(Secret::new(9, "nine")), &[U32(9)]);
}

// A newtype body writes its field even when marked skip_serializing, so
// the field's parameter is bounded after all.
#[derive(Serialize)]
struct SkippedNewtype<T>(#[korvo(skip_serializing)] T);

#[test]
fn newtype_with_skipped_field() {
    check_ser(
        &SkippedNewtype("x"),
        &[
            NewtypeStruct {
                name: "SkippedNewtype",
            },
            Str("x"),
        ],
    );
    check_ser(
        &SkippedNewtype(2u8),
        &[
            NewtypeStruct {
                name: "SkippedNewtype",
            },
            U8(2),
        ],
    );
}
