//! `with` functions for fields whose types no format can take: functions,
//! trait objects, raw pointers, foreign types without an impl. Such fields
//! name this module, so their type syntax still reaches the derives and comes
//! back out in the generated wrappers.

use korvo::de::Error;
use korvo::{Deserializer, Serializer};

pub fn serialize<T: ?Sized, S: Serializer>(_: &T, serializer: S) -> Result<S::Ok, S::Error> {
    serializer.serialize_unit()
}

/// No value of these types can be made from input, so reading one fails.
pub fn deserialize<'de, D: Deserializer<'de>, T>(_: D) -> Result<T, D::Error> {
    Err(D::Error::custom("this field cannot be deserialized"))
}
