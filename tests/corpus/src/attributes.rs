//! Plain attributes of every form on items, fields and variants, and every
//! visibility.

// Generated code repeats field types outside the item, where the item's own
// `allow` does not reach.
#![allow(unused_parens)]

use korvo_derive::{Deserialize, Serialize};

/// An outer line doc comment.
/// A second line, with `code`, "quotes" and a \ backslash.
#[derive(Serialize, Deserialize)]
struct LineDocs {
    /// On a field.
    a: u8,
    ///
    /// An empty first line above.
    b: u8,
}

/** A block doc comment
 * over several lines, "quoted". */
#[derive(Serialize, Deserialize)]
struct BlockDocs {
    /** On a field. */
    a: u8,
    /**/
    b: u8,
}

#[doc = "An explicit doc attribute."]
#[doc = r#"A raw "string" doc."#]
#[doc = concat!("Built by ", "a macro.")]
#[doc(alias = "Other")]
#[doc(hidden)]
#[derive(Serialize, Deserialize)]
struct DocAttributes {
    #[doc = "on a field"]
    a: u8,
    #[doc = "é ünïcödé ✓"]
    b: u8,
}

#[derive(Serialize, Deserialize)]
#[allow(dead_code)]
#[allow(unused, unused_mut)]
#[allow(unused_attributes)]
#[warn(unused_variables)]
#[deny(unused_must_use)]
#[forbid(unsafe_op_in_unsafe_fn)]
#[allow(clippy::all, clippy::pedantic)]
struct LintAttributes {
    #[allow(dead_code)]
    a: u8,
    #[warn(unused)]
    b: u8,
}

#[derive(Serialize, Deserialize)]
#[deprecated]
struct DeprecatedBare;

#[derive(Serialize, Deserialize)]
#[deprecated = "a bare note"]
struct DeprecatedNameValue;

#[derive(Serialize, Deserialize)]
#[deprecated(note = "x")]
struct DeprecatedNote {
    #[deprecated]
    a: u8,
    #[deprecated(since = "1.0.0", note = "use b2")]
    b: u8,
}

#[derive(Serialize, Deserialize)]
enum DeprecatedVariants {
    #[deprecated]
    Old,
    #[deprecated(note = "y")]
    Older(u8),
    Current {
        #[deprecated]
        field: u8,
    },
}

#[derive(Serialize, Deserialize)]
#[cfg_attr(all(), allow(unused))]
#[cfg_attr(any(), repr(C))]
#[cfg_attr(all(), doc = "set through cfg_attr", allow(unused_variables))]
#[cfg_attr(all(), cfg_attr(all(), allow(unused_imports)))]
#[cfg(all())]
#[cfg(not(any()))]
struct CfgAttrs {
    #[cfg_attr(all(), allow(unused))]
    a: u8,
    #[cfg_attr(any(), deprecated)]
    b: u8,
}

#[derive(Serialize, Deserialize)]
#[non_exhaustive]
struct NonExhaustiveStruct {
    a: u8,
}

#[derive(Serialize, Deserialize)]
#[non_exhaustive]
struct NonExhaustiveTuple(u8);

#[derive(Serialize, Deserialize)]
#[non_exhaustive]
struct NonExhaustiveUnit;

#[derive(Serialize, Deserialize)]
#[non_exhaustive]
enum NonExhaustiveEnum {
    A,
    #[non_exhaustive]
    B,
    #[non_exhaustive]
    C(u8),
    #[non_exhaustive]
    D { x: u8 },
}

#[derive(Serialize, Deserialize)]
#[repr(C)]
struct ReprC {
    a: u8,
    b: u32,
}

#[derive(Serialize, Deserialize)]
#[repr(packed)]
struct ReprPacked {
    a: u8,
    b: u32,
}

#[derive(Serialize, Deserialize)]
#[repr(C, packed(2))]
struct ReprCPacked2(u8, u32);

#[derive(Serialize, Deserialize)]
#[repr(packed(1))]
struct ReprPacked1<T: Copy> {
    t: T,
}

#[derive(Serialize, Deserialize)]
#[repr(align(16))]
struct ReprAlign {
    a: u8,
}

#[derive(Serialize, Deserialize)]
#[repr(C)]
#[repr(align(8))]
struct ReprTwice(u8);

#[derive(Serialize, Deserialize)]
#[repr(transparent)]
struct ReprTransparent(u32);

#[derive(Serialize, Deserialize)]
#[repr(u32)]
enum ReprU32 {
    A = 1,
    B = 0xffff_ffff,
}

#[derive(Serialize, Deserialize)]
#[must_use = "with a reason"]
#[rustfmt::skip]
struct ToolAndMustUse {
    #[rustfmt::skip]
    a:   u8,
}

// Every attribute kind at once, interleaved with helper attributes.
/// Documented.
#[derive(Serialize, Deserialize)]
#[korvo(rename = "Everything")]
#[allow(unused)]
#[repr(C)]
#[korvo(deny_unknown_fields)]
#[non_exhaustive]
struct Mixed {
    /// Field doc.
    #[korvo(rename = "a2")]
    #[allow(unused)]
    #[cfg_attr(all(), korvo(alias = "a3"))]
    a: u8,
}

#[derive(Serialize, Deserialize)]
pub struct PubFields {
    pub a: u8,
    pub(crate) b: u8,
    pub(super) c: u8,
    pub(self) d: u8,
    pub(in crate::attributes) e: u8,
    pub(in super::attributes) f: u8,
    g: u8,
}

#[derive(Serialize, Deserialize)]
pub struct PubTuple(pub u8, pub(crate) u8, pub(in crate::attributes) u8, u8);

#[derive(Serialize, Deserialize)]
pub(crate) struct CrateVisible;

#[derive(Serialize, Deserialize)]
pub(super) enum SuperVisible {
    A,
}

#[derive(Serialize, Deserialize)]
pub(self) struct SelfVisible;

pub mod inner {
    use korvo_derive::{Deserialize, Serialize};

    #[derive(Serialize, Deserialize)]
    pub(in crate::attributes) struct InPath {
        pub(in crate::attributes::inner) a: u8,
        pub(super) b: u8,
    }

    #[derive(Serialize, Deserialize)]
    pub(in crate::attributes) enum InPathEnum {
        A(u8),
    }
}

#[derive(Serialize, Deserialize)]
pub struct Unit;

// `pub (..)` is a visibility only for `crate`, `self`, `super` and `in`;
// otherwise the parenthesis is the field's type.
#[allow(unused_parens)]
#[derive(Serialize, Deserialize)]
pub struct PubThenParenType(
    pub (u8, u8),
    pub (self::Unit,),
    pub(crate) (u8,),
    pub ((u8)),
    pub (crate::attributes::Unit),
    pub(self) (),
    pub (),
);

#[derive(Serialize, Deserialize)]
pub struct VisibilityInKeywords {
    pub(in self) a: u8,
    pub(in super) b: u8,
    pub(in crate) c: u8,
}

#[derive(Serialize, Deserialize)]
#[clippy::msrv = "1.60"]
struct ToolNameValue;

#[cfg_attr(all(), derive(Serialize, Deserialize))]
struct DeriveThroughCfgAttr {
    a: u8,
}

#[cfg_attr(all(), derive(Serialize), derive(Deserialize))]
#[cfg_attr(all(), korvo(rename = "through_cfg_attr"))]
struct DeriveAndHelperThroughCfgAttr {
    a: u8,
}
