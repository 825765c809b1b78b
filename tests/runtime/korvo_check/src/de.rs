//! The event reader: the inverse of the recorder.
//!
//! `deserialize_any` shows an enum the way a self-describing format would,
//! a unit variant as its name and any other variant as a one-entry map, so
//! enums can be buffered. `deserialize_enum` also takes `Enum { name }`
//! followed by the variant's key events and then its content events, and
//! a bare string as a unit variant.

use std::fmt::Display;

use korvo::__private229::de::{Borrowed, IdentifierDeserializer};
use korvo::de::{
    DeserializeSeed, Deserializer, EnumAccess, MapAccess, SeqAccess, Unexpected, VariantAccess,
    Visitor,
};

use crate::ser::Error;
use crate::Event;

impl korvo::de::Error for Error {
    fn custom<T: Display>(msg: T) -> Self {
        korvo::ser::Error::custom(msg)
    }
}

/// Reads one value at a time from an event list; `&mut Reader` is the
/// `Deserializer`.
pub struct Reader {
    events: &'static [Event],
    pos: usize,
}

type Result<T, E = Error> = std::result::Result<T, E>;

fn error(msg: impl Display) -> Error {
    korvo::ser::Error::custom(msg)
}

impl Reader {
    pub fn new(events: &'static [Event]) -> Self {
        Reader { events, pos: 0 }
    }

    /// The events not read yet.
    pub fn rest(&self) -> &'static [Event] {
        &self.events[self.pos..]
    }

    fn peek(&self) -> Result<Event> {
        self.events
            .get(self.pos)
            .copied()
            .ok_or_else(|| error("the events ended early"))
    }

    fn next(&mut self) -> Result<Event> {
        let event = self.peek()?;
        self.pos += 1;
        Ok(event)
    }

    fn expect_end(&mut self, end: Event) -> Result<()> {
        match self.next()? {
            event if event == end => Ok(()),
            event => Err(error(format_args!("expected {:?}, found {:?}", end, event))),
        }
    }

    fn check_name(&self, wanted: &str, found: &str) -> Result<()> {
        if wanted == found {
            Ok(())
        } else {
            Err(error(format_args!(
                "the events name `{}`, the type asked for `{}`",
                found, wanted
            )))
        }
    }

    fn seq<'de, V: Visitor<'de>>(&mut self, end: Event, visitor: V) -> Result<V::Value> {
        let value = visitor.visit_seq(Elements { reader: self, end })?;
        self.expect_end(end)?;
        Ok(value)
    }

    fn map<'de, V: Visitor<'de>>(&mut self, end: Event, visitor: V) -> Result<V::Value> {
        let value = visitor.visit_map(Entries { reader: self, end })?;
        self.expect_end(end)?;
        Ok(value)
    }

    fn variant_map<'de, V: Visitor<'de>>(
        &mut self,
        key: Key,
        body: Body,
        visitor: V,
    ) -> Result<V::Value> {
        visitor.visit_map(VariantMap {
            reader: self,
            key: Some(key),
            body,
        })
    }
}

/// Where a variant's name comes from: the variant event itself, or the
/// events after `Enum`.
#[derive(Clone, Copy)]
enum Key {
    Name(&'static str),
    Events,
}

/// What follows a variant's name.
#[derive(Clone, Copy)]
enum Body {
    Unit,
    Newtype,
    Tuple,
    Struct,
    // After `Enum { name }` the content is ordinary events.
    Events,
}

impl<'de> Deserializer<'de> for &mut Reader {
    type Error = Error;

    fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value> {
        match self.next()? {
            Event::Bool(v) => visitor.visit_bool(v),
            Event::I8(v) => visitor.visit_i8(v),
            Event::I16(v) => visitor.visit_i16(v),
            Event::I32(v) => visitor.visit_i32(v),
            Event::I64(v) => visitor.visit_i64(v),
            Event::U8(v) => visitor.visit_u8(v),
            Event::U16(v) => visitor.visit_u16(v),
            Event::U32(v) => visitor.visit_u32(v),
            Event::U64(v) => visitor.visit_u64(v),
            Event::F32(v) => visitor.visit_f32(v),
            Event::F64(v) => visitor.visit_f64(v),
            Event::Char(v) => visitor.visit_char(v),
            Event::Str(v) => visitor.visit_str(v),
            Event::BorrowedStr(v) => visitor.visit_borrowed_str(v),
            Event::String(v) => visitor.visit_string(v.to_owned()),
            Event::Bytes(v) => visitor.visit_bytes(v),
            Event::BorrowedBytes(v) => visitor.visit_borrowed_bytes(v),
            Event::ByteBuf(v) => visitor.visit_byte_buf(v.to_vec()),
            Event::None => visitor.visit_none(),
            Event::Some => visitor.visit_some(self),
            Event::Unit | Event::UnitStruct { .. } => visitor.visit_unit(),
            Event::UnitVariant { variant, .. } => visitor.visit_borrowed_str(variant),
            Event::NewtypeStruct { .. } => visitor.visit_newtype_struct(self),
            Event::NewtypeVariant { variant, .. } => {
                self.variant_map(Key::Name(variant), Body::Newtype, visitor)
            }
            Event::TupleVariant { variant, .. } => {
                self.variant_map(Key::Name(variant), Body::Tuple, visitor)
            }
            Event::StructVariant { variant, .. } => {
                self.variant_map(Key::Name(variant), Body::Struct, visitor)
            }
            Event::Enum { .. } => self.variant_map(Key::Events, Body::Events, visitor),
            Event::Seq { .. } => self.seq(Event::SeqEnd, visitor),
            Event::Tuple { .. } => self.seq(Event::TupleEnd, visitor),
            Event::TupleStruct { .. } => self.seq(Event::TupleStructEnd, visitor),
            Event::Map { .. } => self.map(Event::MapEnd, visitor),
            Event::Struct { .. } => self.map(Event::StructEnd, visitor),
            event => Err(error(format_args!("unexpected {:?}", event))),
        }
    }

    fn deserialize_unit_struct<V: Visitor<'de>>(
        self,
        name: &'static str,
        visitor: V,
    ) -> Result<V::Value> {
        if let Event::UnitStruct { name: found } = self.peek()? {
            self.check_name(name, found)?;
        }
        self.deserialize_any(visitor)
    }

    fn deserialize_newtype_struct<V: Visitor<'de>>(
        self,
        name: &'static str,
        visitor: V,
    ) -> Result<V::Value> {
        if let Event::NewtypeStruct { name: found } = self.peek()? {
            self.check_name(name, found)?;
        }
        self.deserialize_any(visitor)
    }

    fn deserialize_tuple_struct<V: Visitor<'de>>(
        self,
        name: &'static str,
        _: usize,
        visitor: V,
    ) -> Result<V::Value> {
        if let Event::TupleStruct { name: found, .. } = self.peek()? {
            self.check_name(name, found)?;
        }
        self.deserialize_any(visitor)
    }

    fn deserialize_struct<V: Visitor<'de>>(
        self,
        name: &'static str,
        _: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value> {
        if let Event::Struct { name: found, .. } = self.peek()? {
            self.check_name(name, found)?;
        }
        self.deserialize_any(visitor)
    }

    fn deserialize_enum<V: Visitor<'de>>(
        self,
        name: &'static str,
        _: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value> {
        let (found, key, body) = match self.peek()? {
            Event::UnitVariant { name, variant } => (name, Key::Name(variant), Body::Unit),
            Event::NewtypeVariant { name, variant } => (name, Key::Name(variant), Body::Newtype),
            Event::TupleVariant { name, variant, .. } => (name, Key::Name(variant), Body::Tuple),
            Event::StructVariant { name, variant, .. } => (name, Key::Name(variant), Body::Struct),
            Event::Enum { name } => (name, Key::Events, Body::Events),
            // A bare name is a unit variant, as in a self-describing format.
            Event::Str(_) | Event::BorrowedStr(_) | Event::String(_) => {
                return visitor.visit_enum(Variant {
                    reader: self,
                    key: Key::Events,
                    body: Body::Unit,
                });
            }
            _ => return self.deserialize_any(visitor),
        };
        self.check_name(name, found)?;
        self.pos += 1;
        visitor.visit_enum(Variant {
            reader: self,
            key,
            body,
        })
    }
}

struct Elements<'a> {
    reader: &'a mut Reader,
    end: Event,
}

impl<'de> SeqAccess<'de> for Elements<'_> {
    type Error = Error;
    fn next_element_seed<T: DeserializeSeed<'de>>(&mut self, seed: T) -> Result<Option<T::Value>> {
        if self.reader.peek()? == self.end {
            return Ok(None);
        }
        seed.deserialize(&mut *self.reader).map(Some)
    }
}

struct Entries<'a> {
    reader: &'a mut Reader,
    end: Event,
}

impl<'de> MapAccess<'de> for Entries<'_> {
    type Error = Error;
    fn next_key_seed<K: DeserializeSeed<'de>>(&mut self, seed: K) -> Result<Option<K::Value>> {
        if self.reader.peek()? == self.end {
            return Ok(None);
        }
        seed.deserialize(&mut *self.reader).map(Some)
    }
    fn next_value_seed<V: DeserializeSeed<'de>>(&mut self, seed: V) -> Result<V::Value> {
        seed.deserialize(&mut *self.reader)
    }
}

fn read_key<'de, K: DeserializeSeed<'de>>(
    reader: &mut Reader,
    key: Key,
    seed: K,
) -> Result<K::Value> {
    match key {
        Key::Name(name) => {
            seed.deserialize(IdentifierDeserializer::<'de, Error>::from(Borrowed(name)))
        }
        Key::Events => seed.deserialize(reader),
    }
}

/// A variant under `deserialize_any`: the map `{variant: content}`.
struct VariantMap<'a> {
    reader: &'a mut Reader,
    key: Option<Key>,
    body: Body,
}

impl<'de> MapAccess<'de> for VariantMap<'_> {
    type Error = Error;
    fn next_key_seed<K: DeserializeSeed<'de>>(&mut self, seed: K) -> Result<Option<K::Value>> {
        match self.key.take() {
            Some(key) => read_key(self.reader, key, seed).map(Some),
            None => Ok(None),
        }
    }
    fn next_value_seed<V: DeserializeSeed<'de>>(&mut self, seed: V) -> Result<V::Value> {
        seed.deserialize(Content {
            reader: &mut *self.reader,
            body: self.body,
        })
    }
}

/// The content of a variant whose opening event is already read.
struct Content<'a> {
    reader: &'a mut Reader,
    body: Body,
}

impl<'de> Deserializer<'de> for Content<'_> {
    type Error = Error;
    fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value> {
        match self.body {
            Body::Unit => visitor.visit_unit(),
            Body::Newtype | Body::Events => self.reader.deserialize_any(visitor),
            Body::Tuple => self.reader.seq(Event::TupleVariantEnd, visitor),
            Body::Struct => self.reader.map(Event::StructVariantEnd, visitor),
        }
    }
}

struct Variant<'a> {
    reader: &'a mut Reader,
    key: Key,
    body: Body,
}

impl Variant<'_> {
    fn refuse(&self, wanted: &'static str) -> Error {
        let found = match self.body {
            Body::Unit => Unexpected::UnitVariant,
            Body::Newtype => Unexpected::NewtypeVariant,
            Body::Tuple => Unexpected::TupleVariant,
            Body::Struct => Unexpected::StructVariant,
            Body::Events => Unexpected::Other("variant content"),
        };
        korvo::de::Error::invalid_type(found, &wanted)
    }
}

impl<'de> EnumAccess<'de> for Variant<'_> {
    type Error = Error;
    type Variant = Self;
    fn variant_seed<V: DeserializeSeed<'de>>(self, seed: V) -> Result<(V::Value, Self)> {
        let value = read_key(self.reader, self.key, seed)?;
        Ok((value, self))
    }
}

impl<'de> VariantAccess<'de> for Variant<'_> {
    type Error = Error;
    fn unit_variant(self) -> Result<()> {
        match self.body {
            Body::Unit => Ok(()),
            Body::Events => self.reader.expect_end(Event::Unit),
            _ => Err(self.refuse("unit variant")),
        }
    }
    fn newtype_variant_seed<T: DeserializeSeed<'de>>(self, seed: T) -> Result<T::Value> {
        match self.body {
            Body::Newtype | Body::Events => seed.deserialize(self.reader),
            _ => Err(self.refuse("newtype variant")),
        }
    }
    fn tuple_variant<V: Visitor<'de>>(self, _: usize, visitor: V) -> Result<V::Value> {
        match self.body {
            Body::Tuple => self.reader.seq(Event::TupleVariantEnd, visitor),
            Body::Events => self.reader.deserialize_any(visitor),
            _ => Err(self.refuse("tuple variant")),
        }
    }
    fn struct_variant<V: Visitor<'de>>(
        self,
        _: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value> {
        match self.body {
            Body::Struct => self.reader.map(Event::StructVariantEnd, visitor),
            Body::Events => self.reader.deserialize_any(visitor),
            _ => Err(self.refuse("struct variant")),
        }
    }
}
