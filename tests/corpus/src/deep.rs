//! Generic arguments nested 40 deep, in each place a type can stand.
//! A parser that retries a path's argument list at every level takes time
//! exponential in the depth, and never finishes here.

use std::collections::HashMap;

use korvo_derive::{Deserialize, Serialize};

#[derive(Serialize, Deserialize)]
struct DeepField {
    options: Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<Option<u8>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>,
    second_argument: HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, HashMap<u8, u8>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>,
}

#[derive(Serialize, Deserialize)]
struct DeepBound<T: Into<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<u8>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> {
    t: T,
}

#[derive(Serialize, Deserialize)]
struct DeepWhere<T>
where
    T: Into<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<u8>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>,
{
    t: T,
}

#[derive(Serialize, Deserialize)]
struct DeepDefault<T = Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<u8>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> {
    t: T,
}

#[derive(Serialize, Deserialize)]
enum DeepVariant {
    A(Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<Box<u8>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>),
}
