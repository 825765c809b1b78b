//! The checks that combine keys of several levels, or keys with the item's
//! shape. Messages about the item span all of it, from its first attribute
//! to its last token; those about a variant or a field span it with its
//! attributes.

use korvo_derive::{Deserialize, Serialize};
use std::marker::PhantomData;

// After the first defaulted field, every field that is deserialized needs a
// default too; the message is placed at the field's type.
#[derive(Serialize)]
pub struct Defaults(u8, #[korvo(default)] u16, u32, #[korvo(skip)] i8, String);
//~ ERROR 12:48-12:51 field must have #[korvo(default)] because previous field 1 has #[korvo(default)]
//~ ERROR 12:72-12:78 field must have #[korvo(default)] because previous field 1 has #[korvo(default)]

// Neither a newtype nor a container default needs it.
#[derive(Serialize)]
pub struct NewtypeDefault(#[korvo(default)] u8);

#[derive(Serialize)]
#[korvo(default)]
pub struct ContainerDefault(#[korvo(default)] u8, u16);

pub mod other {
    pub struct Other<T>(pub T);
}

#[derive(Serialize)]
#[korvo(remote = "other::Other<T>")]
pub struct Local<T>(T);
//~ ERROR 29:18-29:35 remove generic parameters from this path

#[derive(Serialize)]
pub struct Getter {
    #[korvo(getter = "Getter::a")]
    a: u8,
}
//~ ERROR 34:1-37:2 #[korvo(getter = "...")] can only be used in structs that have #[korvo(remote = "...")]

#[derive(Serialize)]
pub enum GetterEnum {
    A {
        #[korvo(getter = "f")]
        a: u8,
    },
}
//~ ERROR 41:1-46:2 #[korvo(getter = "...")] is not allowed in an enum

#[derive(Serialize)]
pub struct FlattenTuple(#[korvo(flatten)] u8, u8);
//~ ERROR 50:25-50:45 #[korvo(flatten)] cannot be used on tuple structs

#[derive(Serialize)]
pub struct FlattenNewtype(#[korvo(flatten)] PhantomData<u8>);
//~ ERROR 54:27-54:60 #[korvo(flatten)] cannot be used on newtype structs

// Variants use the same texts; named fields may be flattened.
#[derive(Serialize)]
pub enum FlattenVariants {
    A(u8, #[korvo(flatten)] u8),
    B(#[korvo(flatten)] u8),
    C {
        #[korvo(flatten)]
        c: PhantomData<u8>,
    },
}
//~ ERROR 60:11-60:31 #[korvo(flatten)] cannot be used on tuple structs
//~ ERROR 61:7-61:27 #[korvo(flatten)] cannot be used on newtype structs

// Identifier enums, derived with Deserialize (Serialize refuses them as a
// whole); every variant is judged.
#[derive(Deserialize)]
#[korvo(field_identifier)]
pub enum FieldId {
    A,
    Other(String),
    B(u8, u8),
    C { x: u8 },
    #[korvo(other)]
    D,
    E,
}
//~ ERROR 76:5-76:18 `Other` must be the last variant
//~ ERROR 77:5-77:14 #[korvo(field_identifier)] may only contain unit variants
//~ ERROR 78:5-78:16 #[korvo(field_identifier)] may only contain unit variants
//~ ERROR 79:5-80:6 #[korvo(other)] must be on the last variant

#[derive(Deserialize)]
#[korvo(variant_identifier)]
pub enum VariantId {
    A(u8),
    #[korvo(other)]
    B,
}
//~ ERROR 91:5-91:10 #[korvo(variant_identifier)] may only contain unit variants
//~ ERROR 92:5-93:6 #[korvo(other)] may not be used on a variant identifier

#[derive(Serialize)]
pub enum Others {
    #[korvo(other)]
    A,
    #[korvo(other)]
    B(u8),
    C,
}
//~ ERROR 100:5-101:6 #[korvo(other)] must be on the last variant
//~ ERROR 102:5-103:10 #[korvo(other)] must be on a unit variant

#[derive(Serialize)]
#[korvo(untagged)]
pub enum UntaggedOther {
    A(u8),
    #[korvo(other)]
    B,
}
//~ ERROR 113:5-114:6 #[korvo(other)] cannot appear on untagged enum

// A variant serialized by a function cannot skip itself or its fields; the
// skip flags count however they were set, so `with` and a skipped field give
// two messages.
#[derive(Serialize)]
pub enum WithSkips {
    #[korvo(with = "m")]
    V(#[korvo(skip)] u8),
    #[korvo(serialize_with = "f", skip_serializing)]
    W,
    #[korvo(serialize_with = "f")]
    X {
        #[korvo(skip_serializing_if = "g")]
        a: u8,
        #[korvo(skip_serializing, skip_serializing_if = "g")]
        b: u8,
    },
    #[korvo(deserialize_with = "h", skip_deserializing)]
    Y(#[korvo(skip_deserializing)] u8),
}
//~ ERROR 123:5-124:25 variant `V` cannot have both #[korvo(serialize_with)] and a field #0 marked with #[korvo(skip_serializing)]
//~ ERROR 123:5-124:25 variant `V` cannot have both #[korvo(deserialize_with)] and a field #0 marked with #[korvo(skip_deserializing)]
//~ ERROR 125:5-126:6 variant `W` cannot have both #[korvo(serialize_with)] and #[korvo(skip_serializing)]
//~ ERROR 127:5-133:6 variant `X` cannot have both #[korvo(serialize_with)] and a field `a` marked with #[korvo(skip_serializing_if)]
//~ ERROR 127:5-133:6 variant `X` cannot have both #[korvo(serialize_with)] and a field `b` marked with #[korvo(skip_serializing)]
//~ ERROR 127:5-133:6 variant `X` cannot have both #[korvo(serialize_with)] and a field `b` marked with #[korvo(skip_serializing_if)]
//~ ERROR 134:5-135:39 variant `Y` cannot have both #[korvo(deserialize_with)] and #[korvo(skip_deserializing)]
//~ ERROR 134:5-135:39 variant `Y` cannot have both #[korvo(deserialize_with)] and a field #0 marked with #[korvo(skip_deserializing)]

// A field name equal to the internal tag, by serialize name or by any name
// accepted when deserializing; one message for the item however many.
#[derive(Serialize)]
#[korvo(tag = "type")]
pub enum Tagged {
    A {
        #[korvo(skip)]
        r#type: u8,
    },
    B {
        #[korvo(alias = "type")]
        t: u8,
    },
    C {
        #[korvo(rename = "type")]
        c: u8,
    },
}
//~ ERROR 149:1-163:2 variant field name `type` conflicts with internal tag

#[derive(Serialize)]
#[korvo(tag = "t", content = "t")]
pub enum Adjacent {
    A(u8),
}
//~ ERROR 167:1-170:2 enum tags `t` for type and content conflict with each other

#[derive(Serialize)]
#[korvo(transparent)]
pub enum TransparentEnum {
    A,
}
//~ ERROR 174:1-177:2 #[korvo(transparent)] is not allowed on an enum

#[derive(Serialize)]
#[korvo(transparent)]
pub struct TransparentUnit;
//~ ERROR 181:1-182:28 #[korvo(transparent)] is not allowed on a unit struct

#[derive(Serialize)]
#[korvo(transparent)]
pub struct TwoFields(u8, u16);
//~ ERROR 186:1-187:31 #[korvo(transparent)] requires struct to have at most one transparent field

// PhantomData never counts as the transparent field.
#[derive(Serialize)]
#[korvo(transparent)]
pub struct NoneLeft<T> {
    #[korvo(skip)]
    a: u8,
    b: PhantomData<T>,
}
//~ ERROR 192:1-197:2 #[korvo(transparent)] requires at least one field that is not skipped

// The checks run in a fixed order, not in source order: the default order,
// the getter, flatten, transparent, then from with try_from.
#[derive(Serialize)]
#[korvo(transparent, from = "u8", try_from = "u8")]
pub struct AllChecks(#[korvo(default)] u8, #[korvo(flatten, getter = "f")] u16);
//~ ERROR 204:76-204:79 field must have #[korvo(default)] because previous field 0 has #[korvo(default)]
//~ ERROR 203:1-204:81 #[korvo(getter = "...")] can only be used in structs that have #[korvo(remote = "...")]
//~ ERROR 204:44-204:79 #[korvo(flatten)] cannot be used on tuple structs
//~ ERROR 203:1-204:81 #[korvo(transparent)] is not allowed with #[korvo(from = "...")]
//~ ERROR 203:1-204:81 #[korvo(transparent)] is not allowed with #[korvo(try_from = "...")]
//~ ERROR 203:1-204:81 #[korvo(transparent)] requires struct to have at most one transparent field
//~ ERROR 203:1-204:81 #[korvo(from = "...")] and #[korvo(try_from = "...")] conflict with each other
