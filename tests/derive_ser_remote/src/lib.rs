//! Types that another crate owns: the remote derive tests mirror them.

pub struct Point {
    pub x: i32,
    pub y: i32,
}

pub struct Meters(pub f64);

/// Fields reachable only through methods.
pub struct Secret {
    id: u32,
    label: String,
}

impl Secret {
    pub fn new(id: u32, label: &str) -> Self {
        Secret {
            id,
            label: label.to_owned(),
        }
    }
    pub fn id(&self) -> u32 {
        self.id
    }
    pub fn label(&self) -> String {
        self.label.clone()
    }
}

pub struct Boxed<T> {
    pub value: T,
    pub count: usize,
}

#[repr(packed)]
pub struct PackedPair {
    pub a: u8,
    pub b: u32,
}

/// Mirrors in other crates must allow for variants added later; `Future`
/// is the one they do not list.
#[non_exhaustive]
pub enum Level {
    Low,
    Custom(u8),
    Named { name: &'static str },
    Future,
}

pub enum Either<L, R> {
    Left(L),
    Right { r: R },
}
