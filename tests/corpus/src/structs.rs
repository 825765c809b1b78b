//! Struct shapes, the ways of naming the derives, and raw identifiers.

use korvo_derive::{Deserialize, Serialize};

use crate::opaque;

#[derive(Serialize, Deserialize)]
struct Unit;

#[derive(Serialize, Deserialize)]
struct EmptyBraces {}

#[derive(Serialize, Deserialize)]
struct EmptyParens();

#[derive(Serialize, Deserialize)]
struct Newtype(u8);

#[derive(Serialize, Deserialize)]
struct NewtypeTrailingComma(String,);

#[derive(Serialize, Deserialize)]
struct Tuple(u8, String, Vec<u8>);

#[derive(Serialize, Deserialize)]
struct TupleTrailingComma(u8, u16,);

// Commas inside generic arguments of positional fields.
#[derive(Serialize, Deserialize)]
struct TupleWithGenericCommas(
    std::collections::HashMap<u8, String>,
    #[korvo(with = "opaque")] Result<u8, String>,
    #[korvo(with = "opaque")] fn(u8, u16) -> (u8, u16),
    [(u8, u8); 2],
);

// Contextual keywords are plain identifiers.
#[derive(Serialize, Deserialize)]
struct ContextualKeywords {
    union: u8,
    default: u8,
    auto: u8,
    raw: u8,
    safe: u8,
    macro_rules: u8,
    yeet: u8,
}

#[allow(non_camel_case_types)]
#[derive(Serialize, Deserialize)]
struct union {
    union: union_field,
}

#[allow(non_camel_case_types)]
#[derive(Serialize, Deserialize)]
struct union_field;

#[allow(non_camel_case_types)]
#[derive(Serialize, Deserialize)]
enum default {
    union,
    default(union_field),
    auto { raw: u8 },
}

#[derive(Serialize, Deserialize)]
struct Named {
    a: u8,
    b: String,
}

#[derive(Serialize, Deserialize)]
struct NamedNoTrailingComma {
    a: u8,
    b: String
}

#[derive(Serialize, Deserialize)]
struct OneField {
    only: Option<u32>,
}

#[derive(Serialize, Deserialize)]
struct Recursive {
    value: u8,
    next: Option<Box<Self>>,
    children: Vec<Self>,
}

#[derive(Serialize, Deserialize)]
struct RecursiveTuple(u8, Option<Box<RecursiveTuple>>);

// Both derive paths spelled out, and each derive in its own attribute.
#[derive(korvo_derive::Serialize, ::korvo_derive::Deserialize)]
struct FullPaths {
    a: u8,
}

#[derive(Serialize)]
#[derive(Deserialize)]
struct SplitDerives {
    a: u8,
}

// Other derives around ours: their attributes stay in our input.
#[derive(Debug, Clone, Serialize, PartialEq, Deserialize, Default)]
struct AmongOthers {
    a: u8,
}

#[derive(Clone, Copy)]
#[derive(Serialize, Deserialize)]
#[derive(Debug)]
struct DerivesAfterUs(u8);

fn local_items() {
    #[derive(Serialize, Deserialize)]
    struct Local {
        a: u8,
    }

    #[derive(Serialize, Deserialize)]
    enum LocalEnum {
        A,
    }
}

const _: () = {
    #[derive(Serialize, Deserialize)]
    struct InsideConst(u8);
};

mod nested {
    pub mod deeper {
        use korvo_derive::{Deserialize, Serialize};

        #[derive(Serialize, Deserialize)]
        pub struct Deep {
            pub a: super::super::Named,
        }
    }
}

#[derive(Serialize, Deserialize)]
struct UsesNested {
    deep: nested::deeper::Deep,
    by_crate: crate::structs::Named,
    by_self: self::Named,
    by_super: super::structs::Unit,
}

// Raw identifiers as fields, type names, and keywords of later editions.
#[derive(Serialize, Deserialize)]
struct RawFields {
    r#type: u8,
    r#match: String,
    r#fn: (),
    r#async: bool,
    r#try: u8,
    r#dyn: u8,
    r#gen: u8,
    r#union: u8,
    r#plain: u8,
}

#[derive(Serialize, Deserialize)]
struct r#RawName {
    a: u8,
}

#[derive(Serialize, Deserialize)]
struct r#RawTuple(u8, r#RawName);

#[allow(non_camel_case_types)]
#[derive(Serialize, Deserialize)]
struct r#struct {
    r#struct: u8,
}

#[allow(non_camel_case_types)]
#[derive(Serialize, Deserialize)]
struct r#loop;

#[derive(Serialize, Deserialize)]
struct UsesRawTypes {
    a: r#RawName,
    b: r#struct,
    c: Vec<r#loop>,
}

// Fields and variants removed by cfg never reach the derive.
#[derive(Serialize, Deserialize)]
struct CfgFields {
    #[cfg(any())]
    gone: NotAType,
    kept: u8,
    #[cfg(all())]
    also_kept: u8,
    #[cfg(any())]
    gone_too: u8,
}

#[derive(Serialize, Deserialize)]
struct CfgAllFieldsGone {
    #[cfg(any())]
    a: u8,
    #[cfg(any())]
    b: u8,
}

#[derive(Serialize, Deserialize)]
struct CfgTupleGone(#[cfg(any())] u8);

#[derive(Serialize, Deserialize)]
struct CfgTupleMiddle(u8, #[cfg(any())] u16, u32);

#[derive(Serialize, Deserialize)]
struct CfgAttrExpanded {
    #[cfg_attr(all(), korvo(rename = "renamed"))]
    a: u8,
    #[cfg_attr(any(), korvo(this_key_is_gone))]
    b: u8,
    #[cfg_attr(all(), korvo(default), allow(unused))]
    c: u8,
}
