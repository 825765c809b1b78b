//! The recording serializer.

use std::fmt::{self, Display};

use korvo::ser::{
    SerializeMap, SerializeSeq, SerializeStruct, SerializeStructVariant, SerializeTuple,
    SerializeTupleStruct, SerializeTupleVariant,
};
use korvo::{Serialize, Serializer};

use crate::Event;

/// What a failing value reported, by its message alone.
#[derive(Debug, Clone, PartialEq)]
pub struct Error(String);

impl Display for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.0)
    }
}

impl std::error::Error for Error {}

impl korvo::ser::Error for Error {
    fn custom<T: Display>(msg: T) -> Self {
        Error(msg.to_string())
    }
}

/// The events `value` emits, also when it fails part way.
pub(crate) fn record<T: ?Sized + Serialize>(value: &T) -> (Vec<Event>, Result<(), Error>) {
    let (events, _, result) = record_with_indices(value);
    (events, result)
}

/// Also the variant indices, which the events leave out, in the order the
/// variants were written.
pub(crate) fn record_with_indices<T: ?Sized + Serialize>(
    value: &T,
) -> (Vec<Event>, Vec<u32>, Result<(), Error>) {
    let mut recorder = Recorder {
        events: Vec::new(),
        indices: Vec::new(),
    };
    let result = value.serialize(&mut recorder);
    (recorder.events, recorder.indices, result)
}

struct Recorder {
    events: Vec<Event>,
    indices: Vec<u32>,
}

// Events hold 'static data so that tests can write them as literals; the
// few bytes leaked per recorded string do not matter in a test process.
fn leak_str(s: &str) -> &'static str {
    Box::leak(s.to_owned().into_boxed_str())
}

fn leak_bytes(b: &[u8]) -> &'static [u8] {
    Box::leak(b.to_vec().into_boxed_slice())
}

type Result<T = (), E = Error> = std::result::Result<T, E>;

impl Serializer for &mut Recorder {
    type Ok = ();
    type Error = Error;
    type SerializeSeq = Self;
    type SerializeTuple = Self;
    type SerializeTupleStruct = Self;
    type SerializeTupleVariant = Self;
    type SerializeMap = Self;
    type SerializeStruct = Self;
    type SerializeStructVariant = Self;

    fn serialize_bool(self, v: bool) -> Result {
        self.events.push(Event::Bool(v));
        Ok(())
    }
    fn serialize_i8(self, v: i8) -> Result {
        self.events.push(Event::I8(v));
        Ok(())
    }
    fn serialize_i16(self, v: i16) -> Result {
        self.events.push(Event::I16(v));
        Ok(())
    }
    fn serialize_i32(self, v: i32) -> Result {
        self.events.push(Event::I32(v));
        Ok(())
    }
    fn serialize_i64(self, v: i64) -> Result {
        self.events.push(Event::I64(v));
        Ok(())
    }
    fn serialize_u8(self, v: u8) -> Result {
        self.events.push(Event::U8(v));
        Ok(())
    }
    fn serialize_u16(self, v: u16) -> Result {
        self.events.push(Event::U16(v));
        Ok(())
    }
    fn serialize_u32(self, v: u32) -> Result {
        self.events.push(Event::U32(v));
        Ok(())
    }
    fn serialize_u64(self, v: u64) -> Result {
        self.events.push(Event::U64(v));
        Ok(())
    }
    fn serialize_f32(self, v: f32) -> Result {
        self.events.push(Event::F32(v));
        Ok(())
    }
    fn serialize_f64(self, v: f64) -> Result {
        self.events.push(Event::F64(v));
        Ok(())
    }
    fn serialize_char(self, v: char) -> Result {
        self.events.push(Event::Char(v));
        Ok(())
    }
    fn serialize_str(self, v: &str) -> Result {
        self.events.push(Event::Str(leak_str(v)));
        Ok(())
    }
    fn serialize_bytes(self, v: &[u8]) -> Result {
        self.events.push(Event::Bytes(leak_bytes(v)));
        Ok(())
    }
    fn serialize_none(self) -> Result {
        self.events.push(Event::None);
        Ok(())
    }
    fn serialize_some<T: ?Sized + Serialize>(self, value: &T) -> Result {
        self.events.push(Event::Some);
        value.serialize(self)
    }
    fn serialize_unit(self) -> Result {
        self.events.push(Event::Unit);
        Ok(())
    }
    fn serialize_unit_struct(self, name: &'static str) -> Result {
        self.events.push(Event::UnitStruct { name });
        Ok(())
    }
    fn serialize_unit_variant(
        self,
        name: &'static str,
        variant_index: u32,
        variant: &'static str,
    ) -> Result {
        self.indices.push(variant_index);
        self.events.push(Event::UnitVariant { name, variant });
        Ok(())
    }
    fn serialize_newtype_struct<T: ?Sized + Serialize>(
        self,
        name: &'static str,
        value: &T,
    ) -> Result {
        self.events.push(Event::NewtypeStruct { name });
        value.serialize(self)
    }
    fn serialize_newtype_variant<T: ?Sized + Serialize>(
        self,
        name: &'static str,
        variant_index: u32,
        variant: &'static str,
        value: &T,
    ) -> Result {
        self.indices.push(variant_index);
        self.events.push(Event::NewtypeVariant { name, variant });
        value.serialize(self)
    }
    fn serialize_seq(self, len: Option<usize>) -> Result<Self> {
        self.events.push(Event::Seq { len });
        Ok(self)
    }
    fn serialize_tuple(self, len: usize) -> Result<Self> {
        self.events.push(Event::Tuple { len });
        Ok(self)
    }
    fn serialize_tuple_struct(self, name: &'static str, len: usize) -> Result<Self> {
        self.events.push(Event::TupleStruct { name, len });
        Ok(self)
    }
    fn serialize_tuple_variant(
        self,
        name: &'static str,
        variant_index: u32,
        variant: &'static str,
        len: usize,
    ) -> Result<Self> {
        self.indices.push(variant_index);
        self.events.push(Event::TupleVariant { name, variant, len });
        Ok(self)
    }
    fn serialize_map(self, len: Option<usize>) -> Result<Self> {
        self.events.push(Event::Map { len });
        Ok(self)
    }
    fn serialize_struct(self, name: &'static str, len: usize) -> Result<Self> {
        self.events.push(Event::Struct { name, len });
        Ok(self)
    }
    fn serialize_struct_variant(
        self,
        name: &'static str,
        variant_index: u32,
        variant: &'static str,
        len: usize,
    ) -> Result<Self> {
        self.indices.push(variant_index);
        self.events
            .push(Event::StructVariant { name, variant, len });
        Ok(self)
    }
}

// Every compound state is the recorder itself; each trait's `end` records
// its own closing event.
macro_rules! elements {
    ($($trait:ident :: $method:ident => $end:ident,)*) => {$(
        impl<'a> $trait for &'a mut Recorder {
            type Ok = ();
            type Error = Error;
            fn $method<T: ?Sized + Serialize>(&mut self, value: &T) -> Result {
                value.serialize(&mut **self)
            }
            fn end(self) -> Result {
                self.events.push(Event::$end);
                Ok(())
            }
        }
    )*};
}

elements! {
    SerializeSeq::serialize_element => SeqEnd,
    SerializeTuple::serialize_element => TupleEnd,
    SerializeTupleStruct::serialize_field => TupleStructEnd,
    SerializeTupleVariant::serialize_field => TupleVariantEnd,
}

macro_rules! fields {
    ($($trait:ident => $end:ident,)*) => {$(
        impl<'a> $trait for &'a mut Recorder {
            type Ok = ();
            type Error = Error;
            fn serialize_field<T: ?Sized + Serialize>(
                &mut self,
                key: &'static str,
                value: &T,
            ) -> Result {
                self.events.push(Event::Str(key));
                value.serialize(&mut **self)
            }
            fn end(self) -> Result {
                self.events.push(Event::$end);
                Ok(())
            }
        }
    )*};
}

fields! {
    SerializeStruct => StructEnd,
    SerializeStructVariant => StructVariantEnd,
}

impl SerializeMap for &mut Recorder {
    type Ok = ();
    type Error = Error;
    fn serialize_key<K: ?Sized + Serialize>(&mut self, key: &K) -> Result {
        key.serialize(&mut **self)
    }
    fn serialize_value<V: ?Sized + Serialize>(&mut self, value: &V) -> Result {
        value.serialize(&mut **self)
    }
    fn end(self) -> Result {
        self.events.push(Event::MapEnd);
        Ok(())
    }
}
