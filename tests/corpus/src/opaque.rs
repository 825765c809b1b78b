//! A writer for fields whose types no format can take: functions, trait
//! objects, raw pointers, foreign types without an impl. Such fields name
//! it with `serialize_with`, so their type syntax still reaches the derive
//! and comes back out in the generated wrapper.

use korvo::Serializer;

pub fn serialize<T: ?Sized, S: Serializer>(_: &T, serializer: S) -> Result<S::Ok, S::Error> {
    serializer.serialize_unit()
}
