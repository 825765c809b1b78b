//! Deserialization helpers of derived code: buffered values for untagged,
//! internally and adjacently tagged enums and for flatten, and the small
//! deserializers and visitors those shapes call.

use std::borrow::Cow;
use std::fmt;
use std::marker::PhantomData;

use crate::de::{
    Deserialize, DeserializeSeed, Deserializer, EnumAccess, Error, Expected, IgnoredAny, MapAccess,
    SeqAccess, Unexpected, VariantAccess, Visitor,
};

/// One value of any shape, kept until the enum or struct reading it knows
/// which visitor it goes to.
#[derive(Debug, Clone, PartialEq)]
pub enum Content<'de> {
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
    String(String),
    Str(&'de str),
    ByteBuf(Vec<u8>),
    Bytes(&'de [u8]),
    None,
    Some(Box<Content<'de>>),
    Unit,
    Newtype(Box<Content<'de>>),
    Seq(Vec<Content<'de>>),
    Map(Vec<(Content<'de>, Content<'de>)>),
}

impl<'de> Content<'de> {
    fn unexpected(&self) -> Unexpected<'_> {
        match *self {
            Content::Bool(v) => Unexpected::Bool(v),
            Content::I8(v) => Unexpected::Signed(v.into()),
            Content::I16(v) => Unexpected::Signed(v.into()),
            Content::I32(v) => Unexpected::Signed(v.into()),
            Content::I64(v) => Unexpected::Signed(v),
            Content::U8(v) => Unexpected::Unsigned(v.into()),
            Content::U16(v) => Unexpected::Unsigned(v.into()),
            Content::U32(v) => Unexpected::Unsigned(v.into()),
            Content::U64(v) => Unexpected::Unsigned(v),
            Content::F32(v) => Unexpected::Float(v.into()),
            Content::F64(v) => Unexpected::Float(v),
            Content::Char(v) => Unexpected::Char(v),
            Content::String(ref v) => Unexpected::Str(v),
            Content::Str(v) => Unexpected::Str(v),
            Content::ByteBuf(ref v) => Unexpected::Bytes(v),
            Content::Bytes(v) => Unexpected::Bytes(v),
            Content::None | Content::Some(_) => Unexpected::Option,
            Content::Unit => Unexpected::Unit,
            Content::Newtype(_) => Unexpected::NewtypeStruct,
            Content::Seq(_) => Unexpected::Seq,
            Content::Map(_) => Unexpected::Map,
        }
    }
}

/// The key of a buffered entry as text, if it is text.
pub fn content_as_str<'a, 'de>(content: &'a Content<'de>) -> Option<&'a str> {
    match *content {
        Content::Str(s) => Some(s),
        Content::String(ref s) => Some(s),
        Content::Bytes(b) => std::str::from_utf8(b).ok(),
        Content::ByteBuf(ref b) => std::str::from_utf8(b).ok(),
        _ => None,
    }
}

/// Buffers one value of any shape.
pub struct ContentVisitor<'de> {
    value: PhantomData<Content<'de>>,
}

impl<'de> ContentVisitor<'de> {
    #[allow(clippy::new_without_default)]
    pub fn new() -> Self {
        ContentVisitor { value: PhantomData }
    }
}

impl<'de> DeserializeSeed<'de> for ContentVisitor<'de> {
    type Value = Content<'de>;
    fn deserialize<D: Deserializer<'de>>(self, deserializer: D) -> Result<Content<'de>, D::Error> {
        deserializer.deserialize_any(self)
    }
}

macro_rules! keep {
    ($($method:ident($ty:ty) => $variant:ident,)*) => {$(
        fn $method<E: Error>(self, v: $ty) -> Result<Content<'de>, E> {
            Ok(Content::$variant(v))
        }
    )*};
}

impl<'de> Visitor<'de> for ContentVisitor<'de> {
    type Value = Content<'de>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("any value")
    }

    keep! {
        visit_bool(bool) => Bool,
        visit_i8(i8) => I8,
        visit_i16(i16) => I16,
        visit_i32(i32) => I32,
        visit_i64(i64) => I64,
        visit_u8(u8) => U8,
        visit_u16(u16) => U16,
        visit_u32(u32) => U32,
        visit_u64(u64) => U64,
        visit_f32(f32) => F32,
        visit_f64(f64) => F64,
        visit_char(char) => Char,
        visit_borrowed_str(&'de str) => Str,
        visit_string(String) => String,
        visit_borrowed_bytes(&'de [u8]) => Bytes,
        visit_byte_buf(Vec<u8>) => ByteBuf,
    }

    fn visit_str<E: Error>(self, v: &str) -> Result<Content<'de>, E> {
        Ok(Content::String(v.to_owned()))
    }
    fn visit_bytes<E: Error>(self, v: &[u8]) -> Result<Content<'de>, E> {
        Ok(Content::ByteBuf(v.to_vec()))
    }
    fn visit_none<E: Error>(self) -> Result<Content<'de>, E> {
        Ok(Content::None)
    }
    fn visit_some<D: Deserializer<'de>>(self, d: D) -> Result<Content<'de>, D::Error> {
        ContentVisitor::new()
            .deserialize(d)
            .map(|v| Content::Some(Box::new(v)))
    }
    fn visit_unit<E: Error>(self) -> Result<Content<'de>, E> {
        Ok(Content::Unit)
    }
    fn visit_newtype_struct<D: Deserializer<'de>>(self, d: D) -> Result<Content<'de>, D::Error> {
        ContentVisitor::new()
            .deserialize(d)
            .map(|v| Content::Newtype(Box::new(v)))
    }
    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Content<'de>, A::Error> {
        let mut items = Vec::new();
        while let Some(item) = seq.next_element_seed(ContentVisitor::new())? {
            items.push(item);
        }
        Ok(Content::Seq(items))
    }
    fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<Content<'de>, A::Error> {
        let mut entries = Vec::new();
        while let Some(key) = map.next_key_seed(ContentVisitor::new())? {
            let value = map.next_value_seed(ContentVisitor::new())?;
            entries.push((key, value));
        }
        Ok(Content::Map(entries))
    }
    fn visit_enum<A: EnumAccess<'de>>(self, _: A) -> Result<Content<'de>, A::Error> {
        Err(Error::custom(
            "cannot buffer an enum: the format must give it as a string or a one-entry map",
        ))
    }
}

/// Replays a buffered value.
pub struct ContentDeserializer<'de, E> {
    content: Content<'de>,
    err: PhantomData<E>,
}

impl<'de, E> ContentDeserializer<'de, E> {
    pub fn new(content: Content<'de>) -> Self {
        ContentDeserializer {
            content,
            err: PhantomData,
        }
    }
}

fn visit_content_seq<'de, V: Visitor<'de>, E: Error>(
    items: Vec<Content<'de>>,
    visitor: V,
) -> Result<V::Value, E> {
    let len = items.len();
    let mut seq = SeqDeserializer::<E> {
        items: items.into_iter(),
        taken: 0,
        err: PhantomData,
    };
    let value = visitor.visit_seq(&mut seq)?;
    if seq.items.len() == 0 {
        Ok(value)
    } else {
        Err(E::invalid_length(len, &ElementsRead(seq.taken)))
    }
}

fn visit_content_map<'de, V: Visitor<'de>, E: Error>(
    entries: Vec<(Content<'de>, Content<'de>)>,
    visitor: V,
) -> Result<V::Value, E> {
    let len = entries.len();
    let mut map = MapDeserializer::<E> {
        entries: entries.into_iter(),
        value: None,
        taken: 0,
        err: PhantomData,
    };
    let value = visitor.visit_map(&mut map)?;
    if map.entries.len() == 0 {
        Ok(value)
    } else {
        Err(E::invalid_length(len, &EntriesRead(map.taken)))
    }
}

struct ElementsRead(usize);

impl Expected for ElementsRead {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{} elements in sequence", self.0)
    }
}

struct EntriesRead(usize);

impl Expected for EntriesRead {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{} entries in map", self.0)
    }
}

impl<'de, E: Error> ContentDeserializer<'de, E> {
    fn invalid_type(self, exp: &dyn Expected) -> E {
        E::invalid_type(self.content.unexpected(), exp)
    }
}

impl<'de, E: Error> Deserializer<'de> for ContentDeserializer<'de, E> {
    type Error = E;

    fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        match self.content {
            Content::Bool(v) => visitor.visit_bool(v),
            Content::I8(v) => visitor.visit_i8(v),
            Content::I16(v) => visitor.visit_i16(v),
            Content::I32(v) => visitor.visit_i32(v),
            Content::I64(v) => visitor.visit_i64(v),
            Content::U8(v) => visitor.visit_u8(v),
            Content::U16(v) => visitor.visit_u16(v),
            Content::U32(v) => visitor.visit_u32(v),
            Content::U64(v) => visitor.visit_u64(v),
            Content::F32(v) => visitor.visit_f32(v),
            Content::F64(v) => visitor.visit_f64(v),
            Content::Char(v) => visitor.visit_char(v),
            Content::String(v) => visitor.visit_string(v),
            Content::Str(v) => visitor.visit_borrowed_str(v),
            Content::ByteBuf(v) => visitor.visit_byte_buf(v),
            Content::Bytes(v) => visitor.visit_borrowed_bytes(v),
            Content::None => visitor.visit_none(),
            Content::Some(v) => visitor.visit_some(ContentDeserializer::new(*v)),
            Content::Unit => visitor.visit_unit(),
            Content::Newtype(v) => visitor.visit_newtype_struct(ContentDeserializer::new(*v)),
            Content::Seq(items) => visit_content_seq(items, visitor),
            Content::Map(entries) => visit_content_map(entries, visitor),
        }
    }

    fn deserialize_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        match self.content {
            Content::None | Content::Unit => visitor.visit_none(),
            Content::Some(v) => visitor.visit_some(ContentDeserializer::new(*v)),
            _ => visitor.visit_some(self),
        }
    }

    // A unit struct inside an internally tagged variant is left as the map
    // the tag was taken out of.
    fn deserialize_unit<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        match self.content {
            Content::Unit => visitor.visit_unit(),
            Content::Map(ref v) if v.is_empty() => visitor.visit_unit(),
            Content::Seq(ref v) if v.is_empty() => visitor.visit_unit(),
            _ => self.deserialize_any(visitor),
        }
    }

    fn deserialize_unit_struct<V: Visitor<'de>>(
        self,
        _: &'static str,
        visitor: V,
    ) -> Result<V::Value, E> {
        self.deserialize_unit(visitor)
    }

    fn deserialize_newtype_struct<V: Visitor<'de>>(
        self,
        _: &'static str,
        visitor: V,
    ) -> Result<V::Value, E> {
        match self.content {
            Content::Newtype(v) => visitor.visit_newtype_struct(ContentDeserializer::new(*v)),
            _ => visitor.visit_newtype_struct(self),
        }
    }

    fn deserialize_enum<V: Visitor<'de>>(
        self,
        _: &'static str,
        _: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        match self.content {
            Content::Str(_) | Content::String(_) | Content::Bytes(_) | Content::ByteBuf(_) => {
                visitor.visit_enum(EnumDeserializer {
                    variant: self.content,
                    value: None,
                    err: PhantomData,
                })
            }
            Content::Map(mut entries) if entries.len() == 1 => {
                let (variant, value) = entries.pop().unwrap();
                visitor.visit_enum(EnumDeserializer {
                    variant,
                    value: Some(value),
                    err: PhantomData,
                })
            }
            Content::Map(_) => Err(E::invalid_value(Unexpected::Map, &"map with a single key")),
            _ => Err(self.invalid_type(&"string or map")),
        }
    }

    fn deserialize_ignored_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        drop(self);
        visitor.visit_unit()
    }
}

struct SeqDeserializer<'de, E> {
    items: std::vec::IntoIter<Content<'de>>,
    taken: usize,
    err: PhantomData<E>,
}

impl<'de, E: Error> SeqAccess<'de> for SeqDeserializer<'de, E> {
    type Error = E;
    fn next_element_seed<T: DeserializeSeed<'de>>(
        &mut self,
        seed: T,
    ) -> Result<Option<T::Value>, E> {
        match self.items.next() {
            Some(item) => {
                self.taken += 1;
                seed.deserialize(ContentDeserializer::new(item)).map(Some)
            }
            None => Ok(None),
        }
    }
}

struct MapDeserializer<'de, E> {
    entries: std::vec::IntoIter<(Content<'de>, Content<'de>)>,
    value: Option<Content<'de>>,
    taken: usize,
    err: PhantomData<E>,
}

impl<'de, E: Error> MapAccess<'de> for MapDeserializer<'de, E> {
    type Error = E;
    fn next_key_seed<K: DeserializeSeed<'de>>(&mut self, seed: K) -> Result<Option<K::Value>, E> {
        match self.entries.next() {
            Some((key, value)) => {
                self.taken += 1;
                self.value = Some(value);
                seed.deserialize(ContentDeserializer::new(key)).map(Some)
            }
            None => Ok(None),
        }
    }
    fn next_value_seed<V: DeserializeSeed<'de>>(&mut self, seed: V) -> Result<V::Value, E> {
        match self.value.take() {
            Some(value) => seed.deserialize(ContentDeserializer::new(value)),
            None => Err(E::custom("value is missing")),
        }
    }
}

struct EnumDeserializer<'de, E> {
    variant: Content<'de>,
    value: Option<Content<'de>>,
    err: PhantomData<E>,
}

impl<'de, E: Error> EnumAccess<'de> for EnumDeserializer<'de, E> {
    type Error = E;
    type Variant = VariantDeserializer<'de, E>;
    fn variant_seed<V: DeserializeSeed<'de>>(
        self,
        seed: V,
    ) -> Result<(V::Value, Self::Variant), E> {
        let variant = seed.deserialize(ContentDeserializer::<E>::new(self.variant))?;
        Ok((
            variant,
            VariantDeserializer {
                value: self.value,
                err: PhantomData,
            },
        ))
    }
}

/// The content of one variant: nothing for a bare name, else the value of
/// the one-entry map.
pub struct VariantDeserializer<'de, E> {
    value: Option<Content<'de>>,
    err: PhantomData<E>,
}

impl<'de, E: Error> VariantAccess<'de> for VariantDeserializer<'de, E> {
    type Error = E;
    fn unit_variant(self) -> Result<(), E> {
        match self.value {
            None | Some(Content::Unit) => Ok(()),
            Some(other) => Err(E::invalid_type(other.unexpected(), &"unit variant")),
        }
    }
    fn newtype_variant_seed<T: DeserializeSeed<'de>>(self, seed: T) -> Result<T::Value, E> {
        match self.value {
            Some(value) => seed.deserialize(ContentDeserializer::new(value)),
            None => Err(E::invalid_type(Unexpected::UnitVariant, &"newtype variant")),
        }
    }
    fn tuple_variant<V: Visitor<'de>>(self, _: usize, visitor: V) -> Result<V::Value, E> {
        match self.value {
            Some(Content::Seq(items)) => visit_content_seq(items, visitor),
            Some(other) => Err(E::invalid_type(other.unexpected(), &"tuple variant")),
            None => Err(E::invalid_type(Unexpected::UnitVariant, &"tuple variant")),
        }
    }
    fn struct_variant<V: Visitor<'de>>(
        self,
        _: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        match self.value {
            Some(Content::Map(entries)) => visit_content_map(entries, visitor),
            Some(Content::Seq(items)) => visit_content_seq(items, visitor),
            Some(other) => Err(E::invalid_type(other.unexpected(), &"struct variant")),
            None => Err(E::invalid_type(Unexpected::UnitVariant, &"struct variant")),
        }
    }
}

/// Replays a buffered value by reference, once per attempt of an untagged
/// enum.
pub struct ContentRefDeserializer<'a, 'de: 'a, E> {
    content: &'a Content<'de>,
    err: PhantomData<E>,
}

impl<'a, 'de, E> ContentRefDeserializer<'a, 'de, E> {
    pub fn new(content: &'a Content<'de>) -> Self {
        ContentRefDeserializer {
            content,
            err: PhantomData,
        }
    }
    fn owned(self) -> ContentDeserializer<'de, E> {
        ContentDeserializer::new(self.content.clone())
    }
}

// Written out: a derived `Copy` would ask `E: Copy`.
impl<'a, 'de, E> Clone for ContentRefDeserializer<'a, 'de, E> {
    fn clone(&self) -> Self {
        *self
    }
}

impl<'a, 'de, E> Copy for ContentRefDeserializer<'a, 'de, E> {}

macro_rules! forward_owned {
    ($($method:ident($($arg:ident: $ty:ty),*))*) => {$(
        fn $method<V: Visitor<'de>>(self, $($arg: $ty,)* visitor: V) -> Result<V::Value, E> {
            self.owned().$method($($arg,)* visitor)
        }
    )*};
}

impl<'a, 'de, E: Error> Deserializer<'de> for ContentRefDeserializer<'a, 'de, E> {
    type Error = E;

    forward_owned! {
        deserialize_any()
        deserialize_option()
        deserialize_unit()
        deserialize_unit_struct(name: &'static str)
        deserialize_newtype_struct(name: &'static str)
        deserialize_enum(name: &'static str, variants: &'static [&'static str])
        deserialize_ignored_any()
    }
}

/// Hands the entries a struct did not claim to its flattened fields, one
/// field after the other; what a field takes is set to `None`.
pub struct FlatMapDeserializer<'a, 'de: 'a, E>(
    pub &'a mut Vec<Option<(Content<'de>, Content<'de>)>>,
    pub PhantomData<E>,
);

impl<'a, 'de, E: Error> FlatMapDeserializer<'a, 'de, E> {
    fn refuse(what: &str) -> E {
        E::custom(format_args!(
            "can only flatten structs and maps (got {})",
            what
        ))
    }
}

macro_rules! refuse_flat {
    ($($method:ident($($arg:ident: $ty:ty),*) => $what:literal,)*) => {$(
        fn $method<V: Visitor<'de>>(self, $($arg: $ty,)* _: V) -> Result<V::Value, E> {
            $(let _ = $arg;)*
            Err(Self::refuse($what))
        }
    )*};
}

impl<'a, 'de, E: Error> Deserializer<'de> for FlatMapDeserializer<'a, 'de, E> {
    type Error = E;

    fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        self.deserialize_map(visitor)
    }

    // A map, or a struct with flatten of its own, sees every entry left
    // and takes none, so that later flattened fields still see them.
    fn deserialize_map<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_map(FlatMapAccess {
            entries: self.0,
            fields: None,
            next: 0,
            value: None,
            err: PhantomData,
        })
    }

    fn deserialize_struct<V: Visitor<'de>>(
        self,
        _: &'static str,
        fields: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        visitor.visit_map(FlatMapAccess {
            entries: self.0,
            fields: Some(fields),
            next: 0,
            value: None,
            err: PhantomData,
        })
    }

    fn deserialize_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_some(self)
    }

    fn deserialize_newtype_struct<V: Visitor<'de>>(
        self,
        _: &'static str,
        visitor: V,
    ) -> Result<V::Value, E> {
        visitor.visit_newtype_struct(self)
    }

    fn deserialize_unit<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_unit()
    }

    fn deserialize_unit_struct<V: Visitor<'de>>(
        self,
        _: &'static str,
        visitor: V,
    ) -> Result<V::Value, E> {
        visitor.visit_unit()
    }

    fn deserialize_ignored_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_unit()
    }

    fn deserialize_enum<V: Visitor<'de>>(
        self,
        name: &'static str,
        variants: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        for slot in self.0.iter_mut() {
            let claimed = match slot {
                Some((key, _)) => content_as_str(key).is_some_and(|k| variants.contains(&k)),
                None => false,
            };
            if claimed {
                let (variant, value) = slot.take().unwrap();
                return visitor.visit_enum(EnumDeserializer {
                    variant,
                    value: Some(value),
                    err: PhantomData,
                });
            }
        }
        Err(E::custom(format_args!(
            "no variant of enum {} found in flattened data",
            name
        )))
    }

    refuse_flat! {
        deserialize_bool() => "a boolean",
        deserialize_i8() => "an integer",
        deserialize_i16() => "an integer",
        deserialize_i32() => "an integer",
        deserialize_i64() => "an integer",
        deserialize_u8() => "an integer",
        deserialize_u16() => "an integer",
        deserialize_u32() => "an integer",
        deserialize_u64() => "an integer",
        deserialize_f32() => "a float",
        deserialize_f64() => "a float",
        deserialize_char() => "a character",
        deserialize_str() => "a string",
        deserialize_string() => "a string",
        deserialize_bytes() => "bytes",
        deserialize_byte_buf() => "bytes",
        deserialize_seq() => "a sequence",
        deserialize_tuple(len: usize) => "a tuple",
        deserialize_tuple_struct(name: &'static str, len: usize) => "a tuple struct",
        deserialize_identifier() => "an identifier",
    }
}

struct FlatMapAccess<'a, 'de: 'a, E> {
    entries: &'a mut Vec<Option<(Content<'de>, Content<'de>)>>,
    // A struct takes the entries it names; a map borrows them all.
    fields: Option<&'static [&'static str]>,
    next: usize,
    value: Option<Content<'de>>,
    err: PhantomData<E>,
}

impl<'a, 'de, E: Error> MapAccess<'de> for FlatMapAccess<'a, 'de, E> {
    type Error = E;
    fn next_key_seed<K: DeserializeSeed<'de>>(&mut self, seed: K) -> Result<Option<K::Value>, E> {
        while self.next < self.entries.len() {
            let slot = &mut self.entries[self.next];
            self.next += 1;
            let (key, value) = match (self.fields, &*slot) {
                (_, None) => continue,
                (None, Some((key, value))) => (key.clone(), value.clone()),
                (Some(fields), Some((key, _))) => {
                    if !content_as_str(key).is_some_and(|k| fields.contains(&k)) {
                        continue;
                    }
                    slot.take().unwrap()
                }
            };
            self.value = Some(value);
            return seed.deserialize(ContentDeserializer::new(key)).map(Some);
        }
        Ok(None)
    }
    fn next_value_seed<V: DeserializeSeed<'de>>(&mut self, seed: V) -> Result<V::Value, E> {
        match self.value.take() {
            Some(value) => seed.deserialize(ContentDeserializer::new(value)),
            None => Err(E::custom("value is missing")),
        }
    }
}

/// An absent field: `None` for an `Option`, a `missing field` error for
/// anything else.
pub fn missing_field<'de, V, E>(field: &'static str) -> Result<V, E>
where
    V: Deserialize<'de>,
    E: Error,
{
    V::deserialize(MissingFieldDeserializer(field, PhantomData))
}

struct MissingFieldDeserializer<E>(&'static str, PhantomData<E>);

impl<'de, E: Error> Deserializer<'de> for MissingFieldDeserializer<E> {
    type Error = E;
    fn deserialize_any<V: Visitor<'de>>(self, _: V) -> Result<V::Value, E> {
        Err(E::missing_field(self.0))
    }
    fn deserialize_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_none()
    }
}

/// The `deserialize_with` of a borrowed `Cow<str>` field: borrowed input
/// stays borrowed.
pub fn borrow_cow_str<'de: 'a, 'a, D: Deserializer<'de>>(
    deserializer: D,
) -> Result<Cow<'a, str>, D::Error> {
    struct V;
    impl<'a> Visitor<'a> for V {
        type Value = Cow<'a, str>;
        fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            f.write_str("a string")
        }
        fn visit_str<E: Error>(self, v: &str) -> Result<Cow<'a, str>, E> {
            Ok(Cow::Owned(v.to_owned()))
        }
        fn visit_borrowed_str<E: Error>(self, v: &'a str) -> Result<Cow<'a, str>, E> {
            Ok(Cow::Borrowed(v))
        }
        fn visit_string<E: Error>(self, v: String) -> Result<Cow<'a, str>, E> {
            Ok(Cow::Owned(v))
        }
        fn visit_bytes<E: Error>(self, v: &[u8]) -> Result<Cow<'a, str>, E> {
            match std::str::from_utf8(v) {
                Ok(s) => Ok(Cow::Owned(s.to_owned())),
                Err(_) => Err(E::invalid_value(Unexpected::Bytes(v), &self)),
            }
        }
        fn visit_borrowed_bytes<E: Error>(self, v: &'a [u8]) -> Result<Cow<'a, str>, E> {
            match std::str::from_utf8(v) {
                Ok(s) => Ok(Cow::Borrowed(s)),
                Err(_) => Err(E::invalid_value(Unexpected::Bytes(v), &self)),
            }
        }
    }
    deserializer.deserialize_str(V)
}

/// The `deserialize_with` of a borrowed `Cow<[u8]>` field.
pub fn borrow_cow_bytes<'de: 'a, 'a, D: Deserializer<'de>>(
    deserializer: D,
) -> Result<Cow<'a, [u8]>, D::Error> {
    struct V;
    impl<'a> Visitor<'a> for V {
        type Value = Cow<'a, [u8]>;
        fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            f.write_str("a byte array")
        }
        fn visit_str<E: Error>(self, v: &str) -> Result<Cow<'a, [u8]>, E> {
            Ok(Cow::Owned(v.as_bytes().to_vec()))
        }
        fn visit_borrowed_str<E: Error>(self, v: &'a str) -> Result<Cow<'a, [u8]>, E> {
            Ok(Cow::Borrowed(v.as_bytes()))
        }
        fn visit_string<E: Error>(self, v: String) -> Result<Cow<'a, [u8]>, E> {
            Ok(Cow::Owned(v.into_bytes()))
        }
        fn visit_bytes<E: Error>(self, v: &[u8]) -> Result<Cow<'a, [u8]>, E> {
            Ok(Cow::Owned(v.to_vec()))
        }
        fn visit_borrowed_bytes<E: Error>(self, v: &'a [u8]) -> Result<Cow<'a, [u8]>, E> {
            Ok(Cow::Borrowed(v))
        }
        fn visit_byte_buf<E: Error>(self, v: Vec<u8>) -> Result<Cow<'a, [u8]>, E> {
            Ok(Cow::Owned(v))
        }
    }
    deserializer.deserialize_bytes(V)
}

/// Reads an internally tagged enum's map: the tag, and every other entry
/// in order for the variant to read.
pub struct TaggedContentVisitor<'de, T> {
    tag_name: &'static str,
    expecting: &'static str,
    value: PhantomData<(T, Content<'de>)>,
}

impl<'de, T> TaggedContentVisitor<'de, T> {
    pub fn new(name: &'static str, expecting: &'static str) -> Self {
        TaggedContentVisitor {
            tag_name: name,
            expecting,
            value: PhantomData,
        }
    }
}

impl<'de, T: Deserialize<'de>> Visitor<'de> for TaggedContentVisitor<'de, T> {
    type Value = (T, Content<'de>);

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.expecting)
    }

    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Self::Value, A::Error> {
        let tag = match seq.next_element::<T>()? {
            Some(tag) => tag,
            None => return Err(Error::invalid_length(0, &self)),
        };
        let mut rest = Vec::new();
        while let Some(item) = seq.next_element_seed(ContentVisitor::new())? {
            rest.push(item);
        }
        Ok((tag, Content::Seq(rest)))
    }

    fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<Self::Value, A::Error> {
        let mut tag = None;
        let mut rest = Vec::new();
        while let Some(key) = map.next_key_seed(ContentVisitor::new())? {
            if content_as_str(&key) == Some(self.tag_name) {
                if tag.is_some() {
                    return Err(Error::duplicate_field(self.tag_name));
                }
                tag = Some(map.next_value::<T>()?);
            } else {
                let value = map.next_value_seed(ContentVisitor::new())?;
                rest.push((key, value));
            }
        }
        match tag {
            Some(tag) => Ok((tag, Content::Map(rest))),
            None => Err(Error::missing_field(self.tag_name)),
        }
    }
}

/// The body of an internally tagged unit variant: whatever is left besides
/// the tag is ignored.
pub struct InternallyTaggedUnitVisitor<'a> {
    type_name: &'a str,
    variant_name: &'a str,
}

impl<'a> InternallyTaggedUnitVisitor<'a> {
    pub fn new(type_name: &'a str, variant_name: &'a str) -> Self {
        InternallyTaggedUnitVisitor {
            type_name,
            variant_name,
        }
    }
}

impl<'de, 'a> Visitor<'de> for InternallyTaggedUnitVisitor<'a> {
    type Value = ();

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "unit variant {}::{}", self.type_name, self.variant_name)
    }
    fn visit_unit<E: Error>(self) -> Result<(), E> {
        Ok(())
    }
    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<(), A::Error> {
        while seq.next_element::<IgnoredAny>()?.is_some() {}
        Ok(())
    }
    fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<(), A::Error> {
        while map.next_key::<IgnoredAny>()?.is_some() {
            map.next_value::<IgnoredAny>()?;
        }
        Ok(())
    }
}

/// An untagged unit variant: a unit or none, nothing else.
pub struct UntaggedUnitVisitor<'a> {
    type_name: &'a str,
    variant_name: &'a str,
}

impl<'a> UntaggedUnitVisitor<'a> {
    pub fn new(type_name: &'a str, variant_name: &'a str) -> Self {
        UntaggedUnitVisitor {
            type_name,
            variant_name,
        }
    }
}

impl<'de, 'a> Visitor<'de> for UntaggedUnitVisitor<'a> {
    type Value = ();

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "unit variant {}::{}", self.type_name, self.variant_name)
    }
    fn visit_unit<E: Error>(self) -> Result<(), E> {
        Ok(())
    }
    fn visit_none<E: Error>(self) -> Result<(), E> {
        Ok(())
    }
}

/// A key of an adjacently tagged enum that denies other keys.
#[derive(Debug, Clone, Copy, PartialEq)]
pub enum TagOrContentField {
    Tag,
    Content,
}

/// A key of an adjacently tagged enum that skips other keys.
#[derive(Debug, Clone, Copy, PartialEq)]
pub enum TagContentOtherField {
    Tag,
    Content,
    Other,
}

pub struct TagOrContentFieldVisitor {
    pub tag: &'static str,
    pub content: &'static str,
}

pub struct TagContentOtherFieldVisitor {
    pub tag: &'static str,
    pub content: &'static str,
}

impl<'de> DeserializeSeed<'de> for TagOrContentFieldVisitor {
    type Value = TagOrContentField;
    fn deserialize<D: Deserializer<'de>>(self, d: D) -> Result<TagOrContentField, D::Error> {
        d.deserialize_identifier(self)
    }
}

impl<'de> Visitor<'de> for TagOrContentFieldVisitor {
    type Value = TagOrContentField;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{:?} or {:?}", self.tag, self.content)
    }
    fn visit_u64<E: Error>(self, v: u64) -> Result<TagOrContentField, E> {
        match v {
            0 => Ok(TagOrContentField::Tag),
            1 => Ok(TagOrContentField::Content),
            _ => Err(E::invalid_value(Unexpected::Unsigned(v), &self)),
        }
    }
    fn visit_str<E: Error>(self, v: &str) -> Result<TagOrContentField, E> {
        if v == self.tag {
            Ok(TagOrContentField::Tag)
        } else if v == self.content {
            Ok(TagOrContentField::Content)
        } else {
            Err(E::invalid_value(Unexpected::Str(v), &self))
        }
    }
    fn visit_bytes<E: Error>(self, v: &[u8]) -> Result<TagOrContentField, E> {
        if v == self.tag.as_bytes() {
            Ok(TagOrContentField::Tag)
        } else if v == self.content.as_bytes() {
            Ok(TagOrContentField::Content)
        } else {
            Err(E::invalid_value(Unexpected::Bytes(v), &self))
        }
    }
}

impl<'de> DeserializeSeed<'de> for TagContentOtherFieldVisitor {
    type Value = TagContentOtherField;
    fn deserialize<D: Deserializer<'de>>(self, d: D) -> Result<TagContentOtherField, D::Error> {
        d.deserialize_identifier(self)
    }
}

impl<'de> Visitor<'de> for TagContentOtherFieldVisitor {
    type Value = TagContentOtherField;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            f,
            "{:?}, {:?}, or other ignored fields",
            self.tag, self.content
        )
    }
    fn visit_u64<E: Error>(self, v: u64) -> Result<TagContentOtherField, E> {
        match v {
            0 => Ok(TagContentOtherField::Tag),
            1 => Ok(TagContentOtherField::Content),
            _ => Ok(TagContentOtherField::Other),
        }
    }
    fn visit_str<E: Error>(self, v: &str) -> Result<TagContentOtherField, E> {
        self.visit_bytes(v.as_bytes())
    }
    fn visit_bytes<E: Error>(self, v: &[u8]) -> Result<TagContentOtherField, E> {
        if v == self.tag.as_bytes() {
            Ok(TagContentOtherField::Tag)
        } else if v == self.content.as_bytes() {
            Ok(TagContentOtherField::Content)
        } else {
            Ok(TagContentOtherField::Other)
        }
    }
}

/// Reads the tag of an adjacently tagged enum, written as a unit variant
/// of the enum.
pub struct AdjacentlyTaggedEnumVariantSeed<F> {
    pub enum_name: &'static str,
    pub variants: &'static [&'static str],
    pub fields_enum: PhantomData<F>,
}

impl<'de, F: Deserialize<'de>> DeserializeSeed<'de> for AdjacentlyTaggedEnumVariantSeed<F> {
    type Value = F;
    fn deserialize<D: Deserializer<'de>>(self, deserializer: D) -> Result<F, D::Error> {
        deserializer.deserialize_enum(self.enum_name, self.variants, self)
    }
}

impl<'de, F: Deserialize<'de>> Visitor<'de> for AdjacentlyTaggedEnumVariantSeed<F> {
    type Value = F;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "variant of enum {}", self.enum_name)
    }
    fn visit_enum<A: EnumAccess<'de>>(self, data: A) -> Result<F, A::Error> {
        let (variant, access) = data.variant::<F>()?;
        access.unit_variant()?;
        Ok(variant)
    }
}

/// Turns the one key an identifier visitor holds into a deserializer, for
/// an identifier enum whose last variant takes any other key.
pub trait IdentifierDeserializer<'de, E: Error> {
    type Deserializer: Deserializer<'de, Error = E>;
    fn from(self) -> Self::Deserializer;
}

/// A key that borrows from the input.
pub struct Borrowed<'de, T: 'de + ?Sized>(pub &'de T);

// A key that is not borrowed can be read for any input lifetime, so that
// a catch-all variant borrowing from the input still takes owned keys as
// far as types go; the borrowed target refuses them when read.
macro_rules! identifier {
    ($($name:ident<$lt:lifetime> $source:ty => $held:ty, |$v:ident| $inner:expr, $visit:ident,
        [$($extra:lifetime)?] $input:lifetime;)*) => {$(
        pub struct $name<$lt, E>($held, PhantomData<(&$lt (), E)>);

        impl<$lt, $($extra,)? E: Error> IdentifierDeserializer<$input, E> for $source {
            type Deserializer = $name<$lt, E>;
            fn from(self) -> Self::Deserializer {
                let $v = self;
                $name($inner, PhantomData)
            }
        }

        impl<$lt, $($extra,)? E: Error> Deserializer<$input> for $name<$lt, E> {
            type Error = E;
            fn deserialize_any<V: Visitor<$input>>(self, visitor: V) -> Result<V::Value, E> {
                visitor.$visit(self.0)
            }
        }
    )*};
}

identifier! {
    StrDeserializer<'a> &'a str => &'a str, |v| v, visit_str, ['de] 'de;
    BytesDeserializer<'a> &'a [u8] => &'a [u8], |v| v, visit_bytes, ['de] 'de;
    BorrowedStrDeserializer<'de> Borrowed<'de, str> => &'de str, |v| v.0, visit_borrowed_str, [] 'de;
    BorrowedBytesDeserializer<'de> Borrowed<'de, [u8]> => &'de [u8], |v| v.0, visit_borrowed_bytes, [] 'de;
}

pub struct U64Deserializer<E>(u64, PhantomData<E>);

impl<'de, E: Error> IdentifierDeserializer<'de, E> for u64 {
    type Deserializer = U64Deserializer<E>;
    fn from(self) -> Self::Deserializer {
        U64Deserializer(self, PhantomData)
    }
}

impl<'de, E: Error> Deserializer<'de> for U64Deserializer<E> {
    type Error = E;
    fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_u64(self.0)
    }
}
