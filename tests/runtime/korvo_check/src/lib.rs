//! A data format for tests: a value is recorded as the flat list of events
//! a serializer sees, and compared with the list a test expects.
//!
//! A string is `Str`, bytes are `Bytes`; a struct field or map entry is its
//! key's events followed by its value's; `skip_field` records nothing;
//! `Some(v)` is `Some` followed by `v`'s events. The borrowed and owned
//! string and byte events belong to the deserializing direction: there
//! `Str` is read with `visit_str`, `BorrowedStr` with `visit_borrowed_str`
//! and `String` with `visit_string`, and likewise for bytes.

mod de;
mod ser;

#[cfg(test)]
mod de_tests;
#[cfg(test)]
mod tests;

pub use crate::de::Reader;
pub use crate::ser::Error;

#[derive(Debug, Clone, Copy, PartialEq)]
pub enum Event {
    Bool(bool),
    I8(i8),
    I16(i16),
    I32(i32),
    I64(i64),
    U8(u8),
    U16(u16),
    U32(u32),
    U64(u64),
    F32(f32),
    F64(f64),
    Char(char),
    Str(&'static str),
    BorrowedStr(&'static str),
    String(&'static str),
    Bytes(&'static [u8]),
    BorrowedBytes(&'static [u8]),
    ByteBuf(&'static [u8]),
    None,
    Some,
    Unit,
    UnitStruct {
        name: &'static str,
    },
    UnitVariant {
        name: &'static str,
        variant: &'static str,
    },
    NewtypeStruct {
        name: &'static str,
    },
    NewtypeVariant {
        name: &'static str,
        variant: &'static str,
    },
    Seq {
        len: Option<usize>,
    },
    SeqEnd,
    Tuple {
        len: usize,
    },
    TupleEnd,
    TupleStruct {
        name: &'static str,
        len: usize,
    },
    TupleStructEnd,
    TupleVariant {
        name: &'static str,
        variant: &'static str,
        len: usize,
    },
    TupleVariantEnd,
    Map {
        len: Option<usize>,
    },
    MapEnd,
    Struct {
        name: &'static str,
        len: usize,
    },
    StructEnd,
    StructVariant {
        name: &'static str,
        variant: &'static str,
        len: usize,
    },
    StructVariantEnd,
    Enum {
        name: &'static str,
    },
}

/// Records `value` and panics, showing both lists, unless it serializes to
/// exactly `expected`.
#[track_caller]
pub fn check_ser<T: ?Sized + korvo::Serialize>(value: &T, expected: &[Event]) {
    let (events, result) = ser::record(value);
    if let Err(error) = result {
        panic!(
            "serialization failed with `{}`\n  expected: {:?}\n  recorded: {:?}",
            error, expected, events
        );
    }
    if events != expected {
        panic!(
            "events differ\n  expected: {:?}\n    actual: {:?}",
            expected, events
        );
    }
}

/// Records `value` and panics unless it emits exactly `expected` and then
/// fails with exactly `message`.
#[track_caller]
pub fn check_ser_error<T: ?Sized + korvo::Serialize>(value: &T, expected: &[Event], message: &str) {
    let (events, result) = ser::record(value);
    match result {
        Ok(()) => panic!(
            "expected the error `{}`, but serialization succeeded\n  expected: {:?}\n    actual: {:?}",
            message, expected, events
        ),
        Err(error) => {
            if error.to_string() != message || events != expected {
                panic!(
                    "serialization differs\n  expected: {:?} then `{}`\n    actual: {:?} then `{}`",
                    expected, message, events, error
                );
            }
        }
    }
}

/// The variant indices `value` passes to the serializer, in order; events
/// carry names only. Panics if serialization fails.
#[track_caller]
pub fn variant_indices<T: ?Sized + korvo::Serialize>(value: &T) -> Vec<u32> {
    let (events, indices, result) = ser::record_with_indices(value);
    if let Err(error) = result {
        panic!(
            "serialization failed with `{}`\n  recorded: {:?}",
            error, events
        );
    }
    indices
}

/// The events `value` serializes to, or the error that stopped it with the
/// events recorded before.
pub fn events<T: ?Sized + korvo::Serialize>(value: &T) -> Result<Vec<Event>, (Vec<Event>, String)> {
    let (events, result) = ser::record(value);
    match result {
        Ok(()) => Ok(events),
        Err(error) => Err((events, error.to_string())),
    }
}

/// `T` read from `events`, which it must use up, or the error message.
/// For tests that look at a value more closely than `PartialEq` does,
/// such as whether a `Cow` borrows.
pub fn read<T: korvo::Deserialize<'static>>(events: &'static [Event]) -> Result<T, String> {
    let mut reader = de::Reader::new(events);
    let value = T::deserialize(&mut reader).map_err(|error| error.to_string())?;
    match reader.rest() {
        [] => Ok(value),
        rest => Err(format!("events left unread: {:?}", rest)),
    }
}

/// Reads `T` from `events` and panics unless it succeeds, uses up every
/// event and equals `expected`.
#[track_caller]
pub fn check_de<T>(events: &'static [Event], expected: T)
where
    T: korvo::Deserialize<'static> + PartialEq + std::fmt::Debug,
{
    let mut reader = de::Reader::new(events);
    match T::deserialize(&mut reader) {
        Err(error) => panic!(
            "deserialization failed with `{}`\n  events: {:?}\n  unread: {:?}",
            error,
            events,
            reader.rest()
        ),
        Ok(value) => {
            if !reader.rest().is_empty() {
                panic!(
                    "events left unread: {:?}\n  value read: {:?}",
                    reader.rest(),
                    value
                );
            }
            if value != expected {
                panic!(
                    "values differ\n  expected: {:?}\n    actual: {:?}",
                    expected, value
                );
            }
        }
    }
}

/// Reads `T` from `events` and panics unless it fails with exactly
/// `message`.
#[track_caller]
pub fn check_de_error<T>(events: &'static [Event], message: &str)
where
    T: korvo::Deserialize<'static> + std::fmt::Debug,
{
    let mut reader = de::Reader::new(events);
    match T::deserialize(&mut reader) {
        Ok(value) => panic!(
            "expected the error `{}`, but deserialization gave {:?}",
            message, value
        ),
        Err(error) => {
            if error.to_string() != message {
                panic!(
                    "errors differ\n  expected: `{}`\n    actual: `{}`",
                    message, error
                );
            }
        }
    }
}
