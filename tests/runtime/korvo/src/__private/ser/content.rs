//! A value held whole. A flattened struct or tuple variant hands over its
//! fields one call at a time, but the enclosing map takes the variant's body
//! as one value, so the fields are kept until the variant ends.

use std::marker::PhantomData;

use crate::ser::{
    Error, Serialize, SerializeMap, SerializeSeq, SerializeStruct, SerializeStructVariant,
    SerializeTuple, SerializeTupleStruct, SerializeTupleVariant, Serializer,
};

/// One kept value. Numbers keep their width and compounds what their
/// opening call announced, so writing it makes the calls the value made.
pub enum Content {
    Bool(bool),
    I8(i8),
    I16(i16),
    I32(i32),
    I64(i64),
    I128(i128),
    U8(u8),
    U16(u16),
    U32(u32),
    U64(u64),
    U128(u128),
    F32(f32),
    F64(f64),
    Char(char),
    Str(String),
    Bytes(Vec<u8>),
    None,
    Some(Box<Content>),
    Unit,
    UnitStruct(&'static str),
    UnitVariant(Variant),
    NewtypeStruct(&'static str, Box<Content>),
    NewtypeVariant(Variant, Box<Content>),
    Elements(ElementsHead, Vec<Content>),
    Fields(FieldsHead, Vec<(&'static str, Content)>),
    Map(Option<usize>, Vec<(Content, Content)>),
}

/// Which variant of which enum.
#[derive(Clone, Copy)]
pub struct Variant {
    name: &'static str,
    index: u32,
    variant: &'static str,
}

/// How a compound of unnamed parts was opened.
#[derive(Clone, Copy)]
pub enum ElementsHead {
    Seq(Option<usize>),
    Tuple(usize),
    TupleStruct(&'static str, usize),
    TupleVariant(Variant, usize),
}

/// How a compound of named fields was opened.
#[derive(Clone, Copy)]
pub enum FieldsHead {
    Struct(&'static str, usize),
    StructVariant(Variant, usize),
}

/// Keeps `value` as content, reporting in the error type of the format that
/// will write it.
pub fn capture<T: ?Sized + Serialize, E: Error>(value: &T) -> Result<Content, E> {
    value.serialize(ContentSerializer(PhantomData))
}

// Opens a compound with `$open`, writes each part with `$write` and closes
// it.
macro_rules! replay {
    ($s:ident . $open:ident ($($arg:expr),*), $trait:ident :: $write:ident,
     for $pat:pat in $parts:expr => ($($part:expr),*)) => {{
        let mut state = $s.$open($($arg),*)?;
        for $pat in $parts {
            $trait::$write(&mut state, $($part),*)?;
        }
        $trait::end(state)
    }};
}

impl Serialize for Content {
    fn serialize<S: Serializer>(&self, s: S) -> Result<S::Ok, S::Error> {
        match self {
            Content::Bool(v) => s.serialize_bool(*v),
            Content::I8(v) => s.serialize_i8(*v),
            Content::I16(v) => s.serialize_i16(*v),
            Content::I32(v) => s.serialize_i32(*v),
            Content::I64(v) => s.serialize_i64(*v),
            Content::I128(v) => s.serialize_i128(*v),
            Content::U8(v) => s.serialize_u8(*v),
            Content::U16(v) => s.serialize_u16(*v),
            Content::U32(v) => s.serialize_u32(*v),
            Content::U64(v) => s.serialize_u64(*v),
            Content::U128(v) => s.serialize_u128(*v),
            Content::F32(v) => s.serialize_f32(*v),
            Content::F64(v) => s.serialize_f64(*v),
            Content::Char(v) => s.serialize_char(*v),
            Content::Str(v) => s.serialize_str(v),
            Content::Bytes(v) => s.serialize_bytes(v),
            Content::None => s.serialize_none(),
            Content::Some(v) => s.serialize_some(&**v),
            Content::Unit => s.serialize_unit(),
            Content::UnitStruct(name) => s.serialize_unit_struct(name),
            Content::UnitVariant(v) => s.serialize_unit_variant(v.name, v.index, v.variant),
            Content::NewtypeStruct(name, value) => s.serialize_newtype_struct(name, &**value),
            Content::NewtypeVariant(v, value) => {
                s.serialize_newtype_variant(v.name, v.index, v.variant, &**value)
            }
            Content::Elements(head, parts) => match *head {
                ElementsHead::Seq(len) => replay!(
                    s.serialize_seq(len),
                    SerializeSeq::serialize_element,
                    for part in parts => (part)
                ),
                ElementsHead::Tuple(len) => replay!(
                    s.serialize_tuple(len),
                    SerializeTuple::serialize_element,
                    for part in parts => (part)
                ),
                ElementsHead::TupleStruct(name, len) => replay!(
                    s.serialize_tuple_struct(name, len),
                    SerializeTupleStruct::serialize_field,
                    for part in parts => (part)
                ),
                ElementsHead::TupleVariant(v, len) => replay!(
                    s.serialize_tuple_variant(v.name, v.index, v.variant, len),
                    SerializeTupleVariant::serialize_field,
                    for part in parts => (part)
                ),
            },
            Content::Fields(head, fields) => match *head {
                FieldsHead::Struct(name, len) => replay!(
                    s.serialize_struct(name, len),
                    SerializeStruct::serialize_field,
                    for (key, value) in fields => (*key, value)
                ),
                FieldsHead::StructVariant(v, len) => replay!(
                    s.serialize_struct_variant(v.name, v.index, v.variant, len),
                    SerializeStructVariant::serialize_field,
                    for (key, value) in fields => (*key, value)
                ),
            },
            Content::Map(len, entries) => replay!(
                s.serialize_map(*len),
                SerializeMap::serialize_entry,
                for (key, value) in entries => (key, value)
            ),
        }
    }
}

/// Turns a value into `Content`.
struct ContentSerializer<E>(PhantomData<E>);

/// The parts of a compound being kept.
pub struct Elements<E> {
    head: ElementsHead,
    parts: Vec<Content>,
    error: PhantomData<E>,
}

/// The fields of a struct being kept.
pub struct Fields<E> {
    head: FieldsHead,
    fields: Vec<(&'static str, Content)>,
    error: PhantomData<E>,
}

/// The entries of a map being kept; `key` waits for its value.
pub struct Entries<E> {
    len: Option<usize>,
    entries: Vec<(Content, Content)>,
    key: Option<Content>,
    error: PhantomData<E>,
}

macro_rules! capture_scalars {
    ($($method:ident($ty:ty) => $variant:ident,)*) => {$(
        fn $method(self, v: $ty) -> Result<Content, E> {
            Ok(Content::$variant(v.into()))
        }
    )*};
}

impl<E: Error> Serializer for ContentSerializer<E> {
    type Ok = Content;
    type Error = E;
    type SerializeSeq = Elements<E>;
    type SerializeTuple = Elements<E>;
    type SerializeTupleStruct = Elements<E>;
    type SerializeTupleVariant = Elements<E>;
    type SerializeMap = Entries<E>;
    type SerializeStruct = Fields<E>;
    type SerializeStructVariant = Fields<E>;

    capture_scalars! {
        serialize_bool(bool) => Bool,
        serialize_i8(i8) => I8,
        serialize_i16(i16) => I16,
        serialize_i32(i32) => I32,
        serialize_i64(i64) => I64,
        serialize_i128(i128) => I128,
        serialize_u8(u8) => U8,
        serialize_u16(u16) => U16,
        serialize_u32(u32) => U32,
        serialize_u64(u64) => U64,
        serialize_u128(u128) => U128,
        serialize_f32(f32) => F32,
        serialize_f64(f64) => F64,
        serialize_char(char) => Char,
        serialize_str(&str) => Str,
        serialize_bytes(&[u8]) => Bytes,
    }

    fn serialize_none(self) -> Result<Content, E> {
        Ok(Content::None)
    }
    fn serialize_some<T: ?Sized + Serialize>(self, value: &T) -> Result<Content, E> {
        Ok(Content::Some(Box::new(capture(value)?)))
    }
    fn serialize_unit(self) -> Result<Content, E> {
        Ok(Content::Unit)
    }
    fn serialize_unit_struct(self, name: &'static str) -> Result<Content, E> {
        Ok(Content::UnitStruct(name))
    }
    fn serialize_unit_variant(
        self,
        name: &'static str,
        index: u32,
        variant: &'static str,
    ) -> Result<Content, E> {
        Ok(Content::UnitVariant(Variant {
            name,
            index,
            variant,
        }))
    }
    fn serialize_newtype_struct<T: ?Sized + Serialize>(
        self,
        name: &'static str,
        value: &T,
    ) -> Result<Content, E> {
        Ok(Content::NewtypeStruct(name, Box::new(capture(value)?)))
    }
    fn serialize_newtype_variant<T: ?Sized + Serialize>(
        self,
        name: &'static str,
        index: u32,
        variant: &'static str,
        value: &T,
    ) -> Result<Content, E> {
        let v = Variant {
            name,
            index,
            variant,
        };
        Ok(Content::NewtypeVariant(v, Box::new(capture(value)?)))
    }
    fn serialize_seq(self, len: Option<usize>) -> Result<Elements<E>, E> {
        Ok(Elements::new(ElementsHead::Seq(len)))
    }
    fn serialize_tuple(self, len: usize) -> Result<Elements<E>, E> {
        Ok(Elements::new(ElementsHead::Tuple(len)))
    }
    fn serialize_tuple_struct(self, name: &'static str, len: usize) -> Result<Elements<E>, E> {
        Ok(Elements::new(ElementsHead::TupleStruct(name, len)))
    }
    fn serialize_tuple_variant(
        self,
        name: &'static str,
        index: u32,
        variant: &'static str,
        len: usize,
    ) -> Result<Elements<E>, E> {
        let v = Variant {
            name,
            index,
            variant,
        };
        Ok(Elements::new(ElementsHead::TupleVariant(v, len)))
    }
    fn serialize_map(self, len: Option<usize>) -> Result<Entries<E>, E> {
        Ok(Entries {
            len,
            entries: Vec::new(),
            key: Option::None,
            error: PhantomData,
        })
    }
    fn serialize_struct(self, name: &'static str, len: usize) -> Result<Fields<E>, E> {
        Ok(Fields::new(FieldsHead::Struct(name, len)))
    }
    fn serialize_struct_variant(
        self,
        name: &'static str,
        index: u32,
        variant: &'static str,
        len: usize,
    ) -> Result<Fields<E>, E> {
        let v = Variant {
            name,
            index,
            variant,
        };
        Ok(Fields::new(FieldsHead::StructVariant(v, len)))
    }
}

impl<E: Error> Elements<E> {
    fn new(head: ElementsHead) -> Self {
        Elements {
            head,
            parts: Vec::new(),
            error: PhantomData,
        }
    }
}

impl<E: Error> Fields<E> {
    fn new(head: FieldsHead) -> Self {
        Fields {
            head,
            fields: Vec::new(),
            error: PhantomData,
        }
    }
}

macro_rules! elements_impls {
    ($($trait:ident :: $method:ident,)*) => {$(
        impl<E: Error> $trait for Elements<E> {
            type Ok = Content;
            type Error = E;
            fn $method<T: ?Sized + Serialize>(&mut self, value: &T) -> Result<(), E> {
                self.parts.push(capture(value)?);
                Ok(())
            }
            fn end(self) -> Result<Content, E> {
                Ok(Content::Elements(self.head, self.parts))
            }
        }
    )*};
}

elements_impls! {
    SerializeSeq::serialize_element,
    SerializeTuple::serialize_element,
    SerializeTupleStruct::serialize_field,
    SerializeTupleVariant::serialize_field,
}

macro_rules! fields_impls {
    ($($trait:ident,)*) => {$(
        impl<E: Error> $trait for Fields<E> {
            type Ok = Content;
            type Error = E;
            fn serialize_field<T: ?Sized + Serialize>(
                &mut self,
                key: &'static str,
                value: &T,
            ) -> Result<(), E> {
                self.fields.push((key, capture(value)?));
                Ok(())
            }
            fn end(self) -> Result<Content, E> {
                Ok(Content::Fields(self.head, self.fields))
            }
        }
    )*};
}

fields_impls! {
    SerializeStruct,
    SerializeStructVariant,
}

impl<E: Error> SerializeMap for Entries<E> {
    type Ok = Content;
    type Error = E;
    fn serialize_key<K: ?Sized + Serialize>(&mut self, key: &K) -> Result<(), E> {
        self.key = Some(capture(key)?);
        Ok(())
    }
    fn serialize_value<V: ?Sized + Serialize>(&mut self, value: &V) -> Result<(), E> {
        let key = self
            .key
            .take()
            .ok_or_else(|| E::custom("serialize_value called before serialize_key"))?;
        self.entries.push((key, capture(value)?));
        Ok(())
    }
    fn end(self) -> Result<Content, E> {
        Ok(Content::Map(self.len, self.entries))
    }
}
