//! What the Serialize derive writes, the Deserialize derive reads back.

#![deny(warnings)]

use std::collections::BTreeMap;
use std::fmt::Debug;

use korvo_derive::{Deserialize, Serialize};

#[track_caller]
fn round_trip<T>(value: T)
where
    T: korvo::Serialize + korvo::Deserialize<'static> + PartialEq + Debug,
{
    let events = korvo_check::events(&value).expect("serializes");
    korvo_check::check_de(events.leak(), value);
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Unit;

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Newtype(String);

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Tuple(u8, i64, Option<char>);

#[derive(Serialize, Deserialize, Debug, PartialEq)]
#[korvo(rename_all = "kebab-case")]
struct Record {
    long_name: u16,
    #[korvo(rename = "list")]
    items: Vec<Tuple>,
    map: BTreeMap<String, bool>,
    #[korvo(skip_serializing_if = "Option::is_none")]
    maybe: Option<f64>,
    #[korvo(flatten)]
    rest: Inner,
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
struct Inner {
    depth: u8,
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
enum External {
    A,
    B(u8),
    C(u8, String),
    D { x: Vec<u8> },
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
#[korvo(tag = "kind")]
enum Internal {
    A,
    B(Inner),
    D { x: u8 },
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
#[korvo(tag = "t", content = "c")]
enum Adjacent {
    A,
    B(u8),
    C(u8, String),
    D { x: u8 },
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
#[korvo(untagged)]
enum Untagged {
    A,
    B(u8),
    C(u8, String),
    D { x: u8 },
}

#[derive(Serialize, Deserialize, Debug, PartialEq)]
enum Mixed {
    Tagged(u8),
    #[korvo(untagged)]
    Loose(String),
}

#[test]
fn every_shape_reads_back() {
    round_trip(Unit);
    round_trip(Newtype("n".into()));
    round_trip(Tuple(1, -2, Some('c')));
    round_trip(Record {
        long_name: 1,
        items: vec![Tuple(1, 2, None)],
        map: [("k".to_string(), true)].into_iter().collect(),
        maybe: None,
        rest: Inner { depth: 3 },
    });
    round_trip(Record {
        long_name: 1,
        items: vec![],
        map: BTreeMap::new(),
        maybe: Some(0.5),
        rest: Inner { depth: 3 },
    });
    for value in [
        External::A,
        External::B(1),
        External::C(2, "c".into()),
        External::D { x: vec![3] },
    ] {
        round_trip(value);
    }
    for value in [
        Internal::A,
        Internal::B(Inner { depth: 1 }),
        Internal::D { x: 2 },
    ] {
        round_trip(value);
    }
    for value in [
        Adjacent::A,
        Adjacent::B(1),
        Adjacent::C(2, "c".into()),
        Adjacent::D { x: 3 },
    ] {
        round_trip(value);
    }
    for value in [
        Untagged::A,
        Untagged::B(1),
        Untagged::C(2, "c".into()),
        Untagged::D { x: 3 },
    ] {
        round_trip(value);
    }
    round_trip(Mixed::Tagged(1));
    round_trip(Mixed::Loose("l".into()));
    round_trip(vec![External::A, External::B(2)]);
}
