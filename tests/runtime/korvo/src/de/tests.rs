//! The provided methods, driven by a small deserializer over a value tree.

use super::*;

#[derive(Debug, PartialEq)]
struct Msg(String);

impl Display for Msg {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.0)
    }
}

impl std::error::Error for Msg {}

impl Error for Msg {
    fn custom<T: Display>(msg: T) -> Self {
        Msg(msg.to_string())
    }
}

enum Value {
    U8(u8),
    I16(i16),
    F32(f32),
    Char(char),
    Str(&'static str),
    Bytes(&'static [u8]),
    Unit,
    Seq(Vec<Value>),
    Map(Vec<(Value, Value)>),
}

/// Counts the values handed out, so a test can see what was consumed.
struct Input<'a> {
    value: Value,
    taken: &'a std::cell::Cell<usize>,
}

impl<'de, 'a> Deserializer<'de> for Input<'a> {
    type Error = Msg;
    fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, Msg> {
        self.taken.set(self.taken.get() + 1);
        match self.value {
            Value::U8(v) => visitor.visit_u8(v),
            Value::I16(v) => visitor.visit_i16(v),
            Value::F32(v) => visitor.visit_f32(v),
            Value::Char(v) => visitor.visit_char(v),
            Value::Str(v) => visitor.visit_borrowed_str(v),
            Value::Bytes(v) => visitor.visit_borrowed_bytes(v),
            Value::Unit => visitor.visit_unit(),
            Value::Seq(items) => visitor.visit_seq(Items {
                items: items.into_iter(),
                taken: self.taken,
            }),
            Value::Map(entries) => visitor.visit_map(Entries {
                entries: entries.into_iter(),
                value: Option::None,
                taken: self.taken,
            }),
        }
    }
}

struct Items<'a> {
    items: std::vec::IntoIter<Value>,
    taken: &'a std::cell::Cell<usize>,
}

impl<'de, 'a> SeqAccess<'de> for Items<'a> {
    type Error = Msg;
    fn next_element_seed<T: DeserializeSeed<'de>>(
        &mut self,
        seed: T,
    ) -> Result<Option<T::Value>, Msg> {
        match self.items.next() {
            Some(value) => seed
                .deserialize(Input {
                    value,
                    taken: self.taken,
                })
                .map(Some),
            None => Ok(None),
        }
    }
}

struct Entries<'a> {
    entries: std::vec::IntoIter<(Value, Value)>,
    value: Option<Value>,
    taken: &'a std::cell::Cell<usize>,
}

impl<'de, 'a> MapAccess<'de> for Entries<'a> {
    type Error = Msg;
    fn next_key_seed<K: DeserializeSeed<'de>>(&mut self, seed: K) -> Result<Option<K::Value>, Msg> {
        match self.entries.next() {
            Some((key, value)) => {
                self.value = Some(value);
                seed.deserialize(Input {
                    value: key,
                    taken: self.taken,
                })
                .map(Some)
            }
            None => Ok(None),
        }
    }
    fn next_value_seed<V: DeserializeSeed<'de>>(&mut self, seed: V) -> Result<V::Value, Msg> {
        let value = self
            .value
            .take()
            .ok_or_else(|| Msg::custom("value before key"))?;
        seed.deserialize(Input {
            value,
            taken: self.taken,
        })
    }
}

/// Implements only the wide forms; everything else must reach them or
/// refuse.
struct Wide;

#[derive(Debug, PartialEq)]
enum Got {
    I(i64),
    U(u64),
    F(f64),
    S(String),
    B(Vec<u8>),
}

impl<'de> Visitor<'de> for Wide {
    type Value = Got;
    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("a wide value")
    }
    fn visit_i64<E: Error>(self, v: i64) -> Result<Got, E> {
        Ok(Got::I(v))
    }
    fn visit_u64<E: Error>(self, v: u64) -> Result<Got, E> {
        Ok(Got::U(v))
    }
    fn visit_f64<E: Error>(self, v: f64) -> Result<Got, E> {
        Ok(Got::F(v))
    }
    fn visit_str<E: Error>(self, v: &str) -> Result<Got, E> {
        Ok(Got::S(v.to_owned()))
    }
    fn visit_bytes<E: Error>(self, v: &[u8]) -> Result<Got, E> {
        Ok(Got::B(v.to_vec()))
    }
}

fn run<'de, V: Visitor<'de>>(value: Value, visitor: V) -> (Result<V::Value, Msg>, usize) {
    let taken = std::cell::Cell::new(0);
    let result = Input {
        value,
        taken: &taken,
    }
    .deserialize_any(visitor);
    (result, taken.get())
}

#[test]
fn visitor_defaults_widen_and_fall_back() {
    assert_eq!(run(Value::U8(7), Wide).0, Ok(Got::U(7)));
    assert_eq!(run(Value::I16(-7), Wide).0, Ok(Got::I(-7)));
    assert_eq!(run(Value::F32(0.5), Wide).0, Ok(Got::F(0.5)));
    assert_eq!(run(Value::Char('ß'), Wide).0, Ok(Got::S("ß".into())));
    assert_eq!(run(Value::Str("s"), Wide).0, Ok(Got::S("s".into())));
    assert_eq!(run(Value::Bytes(b"b"), Wide).0, Ok(Got::B(b"b".to_vec())));
    assert_eq!(
        run(Value::Unit, Wide).0,
        Err(Msg("invalid type: unit value, expected a wide value".into()))
    );
    assert_eq!(
        run(Value::Seq(vec![]), Wide).0,
        Err(Msg("invalid type: sequence, expected a wide value".into()))
    );
    assert_eq!(
        run(Value::Map(vec![]), Wide).0,
        Err(Msg("invalid type: map, expected a wide value".into()))
    );
}

#[test]
fn ignored_any_consumes_the_whole_value() {
    let nested = Value::Seq(vec![
        Value::U8(1),
        Value::Map(vec![(
            Value::Str("k"),
            Value::Seq(vec![Value::Unit, Value::Char('c')]),
        )]),
        Value::Bytes(b""),
    ]);
    // The seq, 1, the map, "k", the inner seq, (), 'c', the bytes.
    assert_eq!(run(nested, IgnoredAny), (Ok(IgnoredAny), 8));
}

#[test]
fn error_messages() {
    let cases: [(Msg, &str); 9] = [
        (
            Msg::invalid_type(Unexpected::Unsigned(3), &"a string"),
            "invalid type: integer `3`, expected a string",
        ),
        (
            Msg::invalid_value(Unexpected::Str("x"), &Wide),
            "invalid value: string \"x\", expected a wide value",
        ),
        (
            Msg::invalid_length(1, &"tuple struct T with 2 elements"),
            "invalid length 1, expected tuple struct T with 2 elements",
        ),
        (
            Msg::unknown_variant("C", &["A", "B"]),
            "unknown variant `C`, expected one of `A`, `B`",
        ),
        (
            Msg::unknown_variant("C", &["A"]),
            "unknown variant `C`, expected `A`",
        ),
        (
            Msg::unknown_variant("C", &[]),
            "unknown variant `C`, there are none",
        ),
        (
            Msg::unknown_field("z", &["x", "y", "w"]),
            "unknown field `z`, expected one of `x`, `y`, `w`",
        ),
        (Msg::missing_field("x"), "missing field `x`"),
        (Msg::duplicate_field("x"), "duplicate field `x`"),
    ];
    for (error, message) in cases {
        assert_eq!(error.0, message);
    }
}
