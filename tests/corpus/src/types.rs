//! Every type form a field can have on stable Rust.

// Generated code repeats field types outside the item, where the item's own
// `allow` does not reach.
#![allow(unused_parens, unused_braces)]

use core::marker::PhantomData;
use std::borrow::Cow;
use std::collections::HashMap;
use std::fmt::Debug;

use korvo_derive::{Deserialize, Serialize};

use crate::opaque;

const LEN: usize = 3;

// Braces a const argument does not need.
#[allow(unused_braces)]
#[derive(Serialize, Deserialize)]
struct Arrays<T, const N: usize> {
    fixed: [u8; 4],
    generic: [T; N],
    by_const: [u8; LEN],
    by_expr: [u8; LEN * 2 + 1],
    by_block: [u8; { 1 + 1 }],
    by_call: [u8; core::mem::size_of::<u64>()],
    by_cast: [u8; 'a' as usize - 90],
    nested: [[u16; 2]; 3],
    empty: [u8; 0],
    of_tuples: [(u8, char); 2],
    // Only a bare reference borrows by itself; inside an array it is asked.
    #[korvo(borrow)]
    of_refs: [&'static str; 1],
}

#[derive(Serialize, Deserialize)]
struct References<'a, 'b: 'a, T: ?Sized, S> {
    #[korvo(deserialize_with = "opaque::deserialize")]
    shared: &'a u8,
    #[korvo(deserialize_with = "opaque::deserialize")]
    unique: &'a mut u8,
    elided_static: &'static str,
    #[korvo(deserialize_with = "opaque::deserialize")]
    slice: &'a [S],
    #[korvo(deserialize_with = "opaque::deserialize")]
    mut_slice: &'a mut [u8],
    str_slice: &'b str,
    #[korvo(deserialize_with = "opaque::deserialize")]
    double: &'a &'b u8,
    #[korvo(deserialize_with = "opaque::deserialize")]
    to_array: &'a [u8; 4],
    #[korvo(deserialize_with = "opaque::deserialize")]
    to_unsized: &'a T,
    #[korvo(deserialize_with = "opaque::deserialize")]
    to_tuple: &'a (u8, u8),
    #[korvo(deserialize_with = "opaque::deserialize")]
    mut_to_mut: &'a mut &'b mut u8,
}

#[derive(Serialize, Deserialize)]
struct RawPointers<T> {
    #[korvo(with = "opaque")]
    const_ptr: *const u8,
    #[korvo(with = "opaque")]
    mut_ptr: *mut T,
    #[korvo(with = "opaque")]
    to_slice: *const [u8],
    #[korvo(with = "opaque")]
    to_str: *mut str,
    #[korvo(with = "opaque")]
    nested: *const *mut u8,
    #[korvo(with = "opaque")]
    to_dyn: *const dyn Debug,
}

#[derive(Serialize, Deserialize)]
struct Tuples<A, B> {
    unit: (),
    single: (A,),
    pair: (A, B),
    trailing: (A, B,),
    nested: ((), ((u8,),), (A, (B, ()))),
    unit_in_generic: Option<()>,
}

#[derive(Serialize, Deserialize)]
struct Tuple0((), (u8,), (u8, u16));

// Parentheses that rustc needs, and some it does not.
#[allow(unused_parens)]
#[derive(Serialize, Deserialize)]
struct Parens<'a> {
    #[korvo(with = "opaque")]
    needed: &'a (dyn Fn() + Sync),
    #[korvo(with = "opaque")]
    needed_ptr: *const (dyn Debug + Send),
    plain: (u8),
    nested: ((u16)),
    in_generic: Vec<(u8)>,
    around_tuple: ((u8, u8)),
}

#[derive(Serialize, Deserialize)]
struct FnPointers {
    #[korvo(with = "opaque")]
    nothing: fn(),
    #[korvo(with = "opaque")]
    simple: fn(u8) -> u8,
    #[korvo(with = "opaque")]
    named: fn(x: u8, y: u16) -> bool,
    #[korvo(with = "opaque")]
    underscore: fn(_: u8),
    #[korvo(with = "opaque")]
    trailing: fn(u8, u16,),
    #[korvo(with = "opaque")]
    unsafe_fn: unsafe fn(*const u8),
    #[korvo(with = "opaque")]
    extern_c: extern "C" fn(i32) -> i32,
    #[korvo(with = "opaque")]
    variadic: unsafe extern "C" fn(i32, ...),
    #[korvo(with = "opaque")]
    variadic_ret: unsafe extern "C" fn(*const u8, ...) -> i32,
    #[korvo(with = "opaque")]
    extern_system: extern "system" fn(),
    #[korvo(with = "opaque")]
    higher_ranked: for<'a> fn(&'a str) -> &'a str,
    #[korvo(with = "opaque")]
    elided: fn(&str) -> &str,
    #[korvo(with = "opaque")]
    diverging: fn() -> !,
    #[korvo(with = "opaque")]
    returns_fn: fn(u8) -> fn(u8) -> u8,
    #[korvo(with = "opaque")]
    takes_fn: fn(fn(u8)),
    #[korvo(with = "opaque")]
    returns_tuple: fn() -> (u8, u8),
    #[korvo(with = "opaque")]
    returns_unit: fn() -> (),
    #[korvo(with = "opaque")]
    optional: Option<fn(u8)>,
    #[korvo(with = "opaque")]
    with_generic: fn(Vec<u8>) -> HashMap<String, u8>,
}

#[derive(Serialize, Deserialize)]
struct TraitObjects<'a> {
    #[korvo(with = "opaque")]
    closure: Box<dyn Fn(&str) -> u8 + Send + 'static>,
    #[korvo(with = "opaque")]
    closure_mut: Box<dyn FnMut(u8) + 'a>,
    #[korvo(with = "opaque")]
    closure_once: Box<dyn FnOnce() -> String>,
    #[korvo(with = "opaque")]
    higher_ranked: Box<dyn for<'x> Fn(&'x u8) -> &'x u8>,
    #[korvo(with = "opaque")]
    with_binding: Box<dyn Iterator<Item = u8>>,
    #[korvo(with = "opaque")]
    with_lifetime_binding: Box<dyn Iterator<Item = &'a str> + 'a>,
    #[korvo(with = "opaque")]
    full_path: Box<dyn std::error::Error + Send + Sync>,
    #[korvo(with = "opaque")]
    leading_colon: Box<dyn ::core::fmt::Debug>,
    #[korvo(with = "opaque")]
    by_ref: &'a dyn Debug,
    #[korvo(with = "opaque")]
    by_mut_ref: &'a mut (dyn Debug + 'a),
    #[korvo(with = "opaque")]
    nested: Box<dyn Fn() -> Box<dyn Fn() -> u8>>,
    #[korvo(with = "opaque")]
    in_vec: Vec<Box<dyn Fn(u8, u8) -> (u8, u8)>>,
    #[korvo(with = "opaque")]
    unit_return: Box<dyn Fn() -> ()>,
}

pub trait Trait {
    type Assoc;
}

impl Trait for u8 {
    type Assoc = u16;
}

#[derive(Serialize, Deserialize)]
struct QualifiedPaths<T: Iterator, U>
where
    U: Trait,
{
    // A qualified self gives only `T` a bound; the item needs its own.
    #[korvo(bound(
        serialize = "<T as Iterator>::Item: korvo::Serialize",
        deserialize = "<T as Iterator>::Item: korvo::Deserialize<'de>",
    ))]
    item: <T as Iterator>::Item,
    concrete: <u8 as Trait>::Assoc,
    std_op: <u8 as core::ops::Add>::Output,
    full_trait_path: <T as ::core::iter::Iterator>::Item,
    shorthand: U::Assoc,
    in_vec: Vec<<U as Trait>::Assoc>,
    #[korvo(with = "opaque")]
    vec_assoc: <Vec<u8> as IntoIterator>::IntoIter,
    nested: <<Vec<u8> as IntoIterator>::IntoIter as Iterator>::Item,
    #[korvo(with = "opaque")]
    generic_trait: <u8 as core::convert::TryFrom<u16>>::Error,
}

#[derive(Serialize, Deserialize)]
struct Paths {
    leading: ::std::vec::Vec<u8>,
    long: std::collections::HashMap<String, Vec<Option<u8>>>,
    deep_closers: Vec<Vec<Vec<u8>>>,
    map_of_maps: HashMap<String, HashMap<u8, Vec<(u8, Option<String>)>>>,
    from_crate: crate::types::Tuples<u8, u8>,
    from_self: self::Tuple0,
    turbofish: Option::<u8>,
    cow_str: Cow<'static, str>,
    cow_bytes: Cow<'static, [u8]>,
    boxed_slice: Box<[u8]>,
    boxed_str: Box<str>,
    #[korvo(with = "opaque")]
    result: Result<(), String>,
    #[korvo(with = "opaque")]
    fn_in_generic: Vec<fn() -> u8>,
    #[korvo(with = "opaque")]
    paren_sugar: Box<dyn Fn(u8) -> Option<u8>>,
    phantom_fn: PhantomData<fn() -> u8>,
    phantom_fn_args: PhantomData<fn(u8, &str) -> Vec<u8>>,
}

#[derive(Serialize, Deserialize)]
struct Primitives {
    a: bool,
    b: char,
    c: i8,
    d: i16,
    e: i32,
    f: i64,
    g: i128,
    h: isize,
    i: u8,
    j: u16,
    k: u32,
    l: u64,
    m: u128,
    n: usize,
    o: f32,
    p: f64,
    q: String,
}

macro_rules! byte {
    () => {
        u8
    };
}

macro_rules! pair_of {
    ($t:ty) => {
        ($t, $t)
    };
}

macro_rules! text_ref {
    ($lt:lifetime) => {
        &$lt str
    };
}

#[derive(Serialize, Deserialize)]
struct MacroTypes<'a> {
    parens: byte!(),
    brackets: byte![],
    braces: byte! {},
    in_generic: Vec<byte!()>,
    with_arg: pair_of!(u16),
    with_path_arg: pair_of!(std::string::String),
    nested: pair_of!(byte!()),
    full_path: crate::types::byte_path!(),
    // A macro hides the reference, so the borrow is asked for.
    #[korvo(borrow)]
    lifetime_inside: text_ref!('a),
    in_array: [byte!(); 2],
    #[korvo(deserialize_with = "opaque::deserialize")]
    in_ref: &'a byte!(),
}

macro_rules! byte_path_impl {
    () => {
        u8
    };
}
pub(crate) use byte_path_impl as byte_path;

#[derive(Serialize, Deserialize)]
struct SelfInLength {
    bytes: [u8; Self::LEN],
}

impl SelfInLength {
    const LEN: usize = 2;
}

// Long runs of operators are length, not nesting.
#[derive(Serialize, Deserialize)]
struct LongLengths {
    plus: [u8; 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 0 + 1],
    mixed: [u8; Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0 | Self::ONE * 2 - 1 << 0],
}

impl LongLengths {
    const ONE: usize = 1;
}

// Token runs that look like operators: `>>`, `>>>`, `<<`, `->`, `::<`.
#[derive(Serialize, Deserialize)]
struct OperatorLikeRuns {
    closers: Option<Vec<Vec<u8>>>,
    shift_in_length: [u8; 1 << 2],
    shift_right: Vec<[u8; 8 >> 1]>,
    #[korvo(with = "opaque")]
    arrow_in_generic: Vec<fn() -> Vec<u8>>,
    turbofish_lifetime: Cow::<'static, str>,
    comparison_in_length: [u8; (3 > 2) as usize],
}

#[allow(unused_parens)]
#[derive(Serialize, Deserialize)]
struct MoreTraitObjects<'a> {
    #[korvo(with = "opaque")]
    lifetime_first: Box<dyn 'static + Debug>,
    #[korvo(with = "opaque")]
    parenthesized_trait: Box<dyn (Debug) + Send>,
    #[korvo(with = "opaque")]
    any: ::std::boxed::Box<dyn ::core::any::Any>,
    #[korvo(with = "opaque")]
    fn_with_attrs: fn(#[cfg(all())] u8, #[allow(unused)] u16),
    // rustc strips these parameters but keeps their commas, so only the
    // forms that leave valid syntax are here.
    #[korvo(with = "opaque")]
    fn_cfg_only: fn(#[cfg(any())] u8),
    #[korvo(with = "opaque")]
    fn_cfg_last: fn(u8, #[cfg(any())] u16),
    #[korvo(with = "opaque")]
    hr_unsafe_extern: for<'x> unsafe extern "C" fn(&'x u8),
    #[korvo(with = "opaque")]
    c_unwind: extern "C-unwind" fn(),
    #[korvo(with = "opaque")]
    higher_ranked_two: for<'x, 'y> fn(&'x u8, &'y u8) -> &'x u8,
    #[korvo(with = "opaque")]
    by_ref_static: &'a (dyn Fn(u8) -> u8 + 'static),
}

#[derive(Serialize, Deserialize)]
struct QualifiedOnUnusual {
    slice: <[u8] as ToOwned>::Owned,
    str_owned: <str as ToOwned>::Owned,
    tuple: <(u8, u8) as Trait2>::Assoc,
    reference: <&'static str as Trait2>::Assoc,
    array: <[u8; 2] as Trait2>::Assoc,
}

pub trait Trait2 {
    type Assoc;
}

impl<T: ?Sized> Trait2 for T {
    type Assoc = u8;
}

#[derive(Serialize, Deserialize)]
struct LongClosers {
    #[korvo(with = "opaque")]
    four: Option<Box<dyn Fn(&mut Vec<u8>) -> Result<(), Box<dyn std::error::Error>>>>,
    #[korvo(with = "opaque")]
    path_fn: Box<dyn core::ops::FnMut(&str) -> Option<u8>>,
    #[korvo(with = "opaque")]
    dyn_hr_ref: &'static dyn for<'b> Fn(&'b u8),
    arrays_of_arrays: [[[u8; 1]; 2]; 3],
}

#[derive(Serialize, Deserialize)]
struct NonAscii {
    größe: u8,
    naïve: String,
    名前: String,
}

#[derive(Serialize, Deserialize)]
enum Ünïcödé {
    Café,
    Größe(u8),
}

#[derive(Serialize, Deserialize)]
pub struct NoParams;

#[derive(Serialize, Deserialize)]
struct EmptyAndTrailingArgs {
    empty: NoParams<>,
    trailing: Vec<u8,>,
    trailing_two: HashMap<u8, u8,>,
    #[korvo(with = "opaque")]
    dyn_trailing_plus: Box<dyn Debug + Send +>,
    #[korvo(with = "opaque")]
    only_variadic: unsafe extern "C" fn(...),
}
