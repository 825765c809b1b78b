//! Support that only derived code uses. The names are fixed by the
//! generated call sites.

pub use std::clone::Clone;
pub use std::convert::{From, Into, TryFrom};
pub use std::default::Default;
pub use std::fmt::{self, Formatter};
pub use std::marker::PhantomData;
pub use std::option::Option::{self, None, Some};
pub use std::ptr;
pub use std::result::Result::{self, Err, Ok};
pub use std::string::ToString;
pub use std::vec::Vec;

pub mod de;
pub mod ser;

/// Identifier visitors report byte keys through this in their messages.
pub fn from_utf8_lossy(bytes: &[u8]) -> std::borrow::Cow<'_, str> {
    String::from_utf8_lossy(bytes)
}
