//! Enum shapes: variant kinds, discriminants, repr, raw variant names.

use korvo_derive::{Deserialize, Serialize};

#[derive(Serialize, Deserialize)]
enum Empty {}

#[derive(Serialize, Deserialize)]
enum OneUnit {
    Only,
}

#[derive(Serialize, Deserialize)]
enum UnitsNoTrailingComma {
    A,
    B
}

#[derive(Serialize, Deserialize)]
enum AllKinds {
    Unit,
    Newtype(u8),
    Tuple(u8, String),
    EmptyTuple(),
    Struct { a: u8, b: String },
    EmptyStruct {},
    TrailingCommas(u8,),
    NestedTuple((u8, u8), [u8; 2]),
}

#[derive(Serialize, Deserialize)]
enum Recursive {
    Leaf(u8),
    Node(Box<Self>, Box<Recursive>),
    List { items: Vec<Self> },
}

const BASE: u8 = 10;

const fn offset(n: u8) -> u8 {
    n + 1
}

const fn pick<T, const N: u8>() -> u8 {
    N
}

struct Holder<T, const N: u8>(T);

impl<T, const N: u8> Holder<T, N> {
    const VALUE: u8 = N;
}

#[derive(Serialize, Deserialize)]
#[repr(u8)]
enum Discriminants {
    A = 1,
    B = 1 << 3,
    C = { 2 + 2 },
    D = BASE,
    E = offset(BASE) * 2,
    F = u8::MAX - 1,
    G = 'g' as u8,
    H = core::mem::size_of::<u32>() as u8 + 100,
    I = if BASE > 5 { 30 } else { 31 },
    J = [40, 41][1],
    K = 0x10 | 0b1,
    L = 50u8,
    M = match BASE {
        10 => 60,
        _ => 61,
    },
    N,
    O = (70 + 1) * 1,
    P = { const X: u8 = 90; X },
    Q = -(-100i16) as u8,
    R = !0 - 3,
    S = [#[cfg(any())] 1, 2][0],
    // Commas and `>` at the top level of the expression, outside any group.
    T = pick::<u16, 5>(),
    U = Holder::<u8, 6>::VALUE,
    V = (1 > 0) as u8 + 6,
    W = <u8>::MAX - 2,
    X = 'label: { break 'label 205 },
    Y = "abcd".len() as u8 + 200,
    Z = b'z',
    AA = b"ab"[1] + 100,
    AB = 1_0_9,
    AC = (3 < 4 && 5 > 4) as u8 + 110,
}

#[derive(Serialize, Deserialize)]
#[repr(i8)]
enum Negative {
    Low = -128,
    Minus = -1,
    Zero = 0,
    High = i8::MAX,
}

// Explicit discriminants on variants with fields need a primitive repr.
#[derive(Serialize, Deserialize)]
#[repr(u16)]
enum DataWithDiscriminants {
    Unit = 1,
    Tuple(u8, u8) = 2,
    Struct { a: u8 } = 1 << 8,
    Next,
}

#[derive(Serialize, Deserialize)]
#[repr(C, u8)]
enum ReprCAndInt {
    A(u32),
    B { x: f64 },
}

#[derive(Serialize, Deserialize)]
#[repr(C)]
enum ReprC {
    A = 3,
    B,
}

#[allow(non_camel_case_types)]
#[derive(Serialize, Deserialize)]
#[repr(u8)]
enum RawVariants {
    r#enum,
    r#type(u8),
    r#match { r#in: u8, r#where: u8 },
    r#Plain,
    r#async = 10,
}

#[derive(Serialize, Deserialize)]
enum r#RawEnum {
    A(r#RawEnumPayload),
}

#[derive(Serialize, Deserialize)]
struct r#RawEnumPayload;

#[derive(Serialize, Deserialize)]
enum CfgVariants {
    #[cfg(any())]
    Gone(NotAType),
    Kept,
    #[cfg(all())]
    AlsoKept(u8),
    Fields {
        #[cfg(any())]
        gone: u8,
        kept: u8,
    },
    TupleFields(#[cfg(any())] u8, u16),
}

#[derive(Serialize, Deserialize)]
enum CfgAllVariantsGone {
    #[cfg(any())]
    A,
    #[cfg(any())]
    B(u8),
}

#[derive(Serialize, Deserialize)]
#[repr(u8)]
enum LongDiscriminant {
    A = 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1,
    B,
}

#[derive(Serialize, Deserialize)]
enum VariantsLikeKeywords {
    Self_,
    Crate,
    Super,
    Struct,
    Enum(u8),
    Union { r#union: u8 },
}
