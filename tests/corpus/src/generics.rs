//! Generic parameters, bounds and where clauses in every position.

use core::marker::PhantomData;
use std::borrow::Cow;
use std::fmt::Debug;

use korvo_derive::{Deserialize, Serialize};

use crate::opaque;

#[derive(Serialize, Deserialize)]
struct OneType<T> {
    value: T,
}

#[derive(Serialize, Deserialize)]
struct OneLifetime<'a> {
    text: &'a str,
}

#[derive(Serialize, Deserialize)]
struct Lifetimes<'a, 'b: 'a, 'c: 'a + 'b> {
    a: &'a str,
    b: &'b [u8],
    c: Cow<'c, str>,
}

#[derive(Serialize, Deserialize)]
struct LifetimeOnlyInPhantom<'a> {
    marker: PhantomData<&'a ()>,
}

#[derive(Serialize, Deserialize)]
struct StaticRefs {
    name: &'static str,
    bytes: &'static [u8],
}

#[derive(Serialize, Deserialize)]
struct Bounds<'a, T: 'a + Clone + Debug, U: ?Sized + 'a, V: Default = u8> {
    #[korvo(deserialize_with = "opaque::deserialize")]
    t: &'a T,
    #[korvo(deserialize_with = "opaque::deserialize")]
    u: &'a U,
    v: V,
}

#[derive(Serialize, Deserialize)]
struct MaybeUnsizedTail<T: ?Sized> {
    len: usize,
    tail: T,
}

#[derive(Serialize, Deserialize)]
struct Defaults<T = u8, U = Vec<T>, F = fn() -> T> {
    t: T,
    u: U,
    f: F,
}

#[derive(Serialize, Deserialize)]
struct ConstParams<const N: usize> {
    bytes: [u8; N],
}

#[derive(Serialize, Deserialize)]
struct ConstDefaults<
    T,
    const N: usize = 4,
    const B: bool = true,
    const C: char = 'x',
    const M: i32 = -1,
    const K: u8 = { 1 + 2 },
> {
    items: [T; N],
}

// Type and const parameters may interleave; lifetimes lead.
#[derive(Serialize, Deserialize)]
struct Interleaved<'a, const N: usize, T, const M: usize, U = u8> {
    #[korvo(deserialize_with = "opaque::deserialize")]
    first: [&'a T; N],
    second: [U; M],
}

// A unit struct can carry const parameters and a where clause.
#[derive(Serialize, Deserialize)]
struct UnitWithConst<const N: usize>;

#[derive(Serialize, Deserialize)]
struct UnitWithWhere<const N: usize>
where
    [u8; N]: Copy;

#[derive(Serialize, Deserialize)]
struct TrivialWhere
where
    u8: Copy;

#[derive(Serialize, Deserialize)]
struct WhereBeforeBody<T, U>
where
    T: Clone + Default,
    U: Iterator<Item = T>,
{
    t: T,
    u: U,
}

#[derive(Serialize, Deserialize)]
struct WhereNoTrailingComma<T>
where
    T: Clone
{
    t: T,
}

#[derive(Serialize, Deserialize)]
struct EmptyWhere<T>
where
{
    t: T,
}

#[derive(Serialize, Deserialize)]
struct WhereAfterTuple<T>(T)
where
    T: Clone;

#[derive(Serialize, Deserialize)]
struct WhereAfterTupleMany<'a, T, U>(#[korvo(deserialize_with = "opaque::deserialize")] &'a T, U, PhantomData<&'a U>)
where
    T: 'a + ?Sized,
    U: Default,
    'a: 'static,;

#[derive(Serialize, Deserialize)]
struct WhereEveryKind<'a, 'b, T, F>
where
    'b: 'a,
    T: 'a,
    for<'x> &'x T: IntoIterator,
    F: for<'x> Fn(&'x str) -> &'x str,
    Vec<T>: Default,
    <T as ToOwned>::Owned: Debug,
    [u8; 4]: Copy,
    (T,): Sized,
    T: ToOwned,
{
    #[korvo(deserialize_with = "opaque::deserialize")]
    a: &'a T,
    #[korvo(deserialize_with = "opaque::deserialize")]
    b: &'b u8,
    f: F,
}

#[derive(Serialize, Deserialize)]
struct HigherRankedBounds<F, G>
where
    F: for<'a> Fn(&'a u8) -> &'a u8,
    G: for<'a, 'b> FnMut(&'a str, &'b str) -> Option<&'a str>,
{
    f: F,
    g: G,
}

#[derive(Serialize, Deserialize)]
struct BoundForms<A, B, C, D, E>
where
    A: Iterator<Item = u8> + ExactSizeIterator,
    B: Iterator<Item: Clone + Debug>,
    C: Fn(u8) -> u8 + Send + Sync + 'static,
    D: (Clone) + ?Sized + (for<'a> PartialEq<&'a str>),
    E: ::core::fmt::Display + core::fmt::Debug,
{
    a: A,
    b: B,
    c: C,
    d: Box<D>,
    e: E,
}

#[derive(Serialize, Deserialize)]
struct AssociatedPaths<T, I>
where
    T: Iterator,
    I: IntoIterator,
    I::Item: Clone,
{
    item: T::Item,
    qualified: <T as Iterator>::Item,
    // Only `I` is inferred for these two; what they hold needs its own bound.
    #[korvo(bound(
        serialize = "<I as IntoIterator>::IntoIter: korvo::Serialize",
        deserialize = "<I as IntoIterator>::IntoIter: korvo::Deserialize<'de>",
    ))]
    into: <I as IntoIterator>::IntoIter,
    #[korvo(bound(
        serialize = "<I as IntoIterator>::Item: korvo::Serialize",
        deserialize = "<I as IntoIterator>::Item: korvo::Deserialize<'de>",
    ))]
    nested: Vec<<I as IntoIterator>::Item>,
    option: Option<T::Item>,
}

#[derive(Serialize, Deserialize)]
struct PhantomKinds<'a, T, U: ?Sized, const N: usize> {
    by_fn: PhantomData<fn() -> T>,
    by_ref: PhantomData<&'a U>,
    by_ptr: PhantomData<*const [u8; N]>,
    by_full_path: core::marker::PhantomData<T>,
}

#[derive(Serialize, Deserialize)]
enum GenericEnum<'a, T, E = String, const N: usize = 2>
where
    T: Clone,
    E: Debug,
{
    Ok(T),
    Err(E),
    Borrowed(&'a str),
    Array { items: [T; N] },
    Nothing,
}

#[derive(Serialize, Deserialize)]
enum GenericEnumNoWhere<T: Default, U> {
    A(T),
    B { u: U },
}

#[derive(Serialize, Deserialize)]
struct RawParams<'r#fn, r#T> {
    #[korvo(deserialize_with = "opaque::deserialize")]
    value: &'r#fn r#T,
}

#[derive(Serialize, Deserialize)]
struct AnonymousLifetimeInTypes<'a> {
    cow: Cow<'a, [u8]>,
    #[korvo(with = "opaque")]
    boxed: Box<dyn Fn(&'_ str) -> u8 + 'a>,
}

#[derive(Serialize, Deserialize)]
struct CfgParams<#[cfg(any())] T, U, #[cfg(all())] V> {
    u: U,
    v: V,
}

#[derive(Serialize, Deserialize)]
struct AttrOnParams<#[cfg_attr(all(), allow(unused))] 'a, #[allow(unused)] T> {
    #[korvo(deserialize_with = "opaque::deserialize")]
    t: &'a T,
}

#[derive(Serialize, Deserialize)]
struct GenericArguments<'a, T: Clone> {
    lifetime_and_type: Cow<'a, T>,
    nested: Vec<Vec<Option<T>>>,
    turbofish_style: Vec::<u8>,
    #[korvo(with = "opaque")]
    assoc_binding: Box<dyn Iterator<Item = &'a T> + 'a>,
    consts: ConstParams<3>,
    const_block: ConstParams<{ 1 + 1 }>,
    const_defaults: ConstDefaults<u8, 2, false, 'y', -5>,
    defaults_taken: ConstDefaults<u8>,
    empty_args: Vec<u8,>,
}

pub trait Shape {
    type Corner;
    const SIDES: usize;
}

#[derive(Serialize, Deserialize)]
struct AssocConstAndType<S: Shape>
where
    S::Corner: Clone,
{
    corner: S::Corner,
    qualified: <S as Shape>::Corner,
}

// Bounds and defaults ending in `->` types or `>` right before a comma.
#[derive(Serialize, Deserialize)]
struct FnBoundsInList<F: Fn(u8) -> u8, G: Fn() -> Vec<u8>, H = Box<dyn Fn() -> u8>> {
    f: F,
    g: G,
    h: H,
}

#[derive(Serialize, Deserialize)]
struct TupleWhereClosers<T>(Vec<T>)
where
    T: Into<Vec<u8>>;

#[derive(Serialize, Deserialize)]
struct LifetimeBoundsAllKinds<'a, 'b: 'static + 'a, T: 'static + ?Sized + Send>(
    #[korvo(deserialize_with = "opaque::deserialize")] &'a &'b T,
);

#[derive(Serialize, Deserialize)]
struct ConstDefaultExpressions<
    const A: usize = { core::mem::size_of::<u64>() },
    const B: u8 = { u8::MAX },
    const C: i8 = -128,
    const D: bool = { 1 > 0 },
>;

// `>>>` closing the parameter list right after a default.
#[derive(Serialize, Deserialize)]
struct DefaultClosers<T = Vec<Vec<u8>>> {
    t: T,
}

#[derive(Serialize, Deserialize)]
struct WhereClosers<T>
where
    T: Into<Vec<Vec<u8>>>{
    t: T,
}

#[derive(Serialize, Deserialize)]
struct WhereSelf<T>
where
    Self: Sized,
    T: Clone,
{
    t: T,
}

pub trait Lending {
    type Item<'a>
    where
        Self: 'a;
}

#[derive(Serialize, Deserialize)]
struct GenericAssocUse<'a, T: Lending + 'a> {
    #[korvo(bound(
        serialize = "<T as Lending>::Item<'a>: korvo::Serialize",
        deserialize = "<T as Lending>::Item<'a>: korvo::Deserialize<'de>",
    ))]
    item: <T as Lending>::Item<'a>,
}

// No `Self: 'a` on this one: rustc cannot prove that bound under the
// `for<'a>` of a binding, so no impl of any trait could carry such a clause.
pub trait LendingAny {
    type Item<'a>;
}

#[derive(Serialize, Deserialize)]
struct GenericAssocBinding<T>
where
    T: for<'a> LendingAny<Item<'a> = &'a u8>,
{
    t: T,
}

// rustdoc ignores these, but they still reach the derive.
#[allow(unused_doc_comments)]
#[derive(Serialize, Deserialize)]
struct DocOnParams<
    /// A documented lifetime.
    'a,
    /// A documented type.
    T,
    #[doc = "A documented const."] const N: usize,
> {
    #[korvo(deserialize_with = "opaque::deserialize")]
    t: &'a [T; N],
}

// Empty bound lists and trailing `+` are valid.
#[derive(Serialize, Deserialize)]
struct EmptyBounds<'a:, T:, U: Clone +>(#[korvo(deserialize_with = "opaque::deserialize")] &'a T, U)
where
    T:,
    U: Send +,
    'a:;

#[derive(Serialize, Deserialize)]
struct EmptyBinders<F>
where
    F: for<> Fn(u8),
    for<'a,> &'a F: Copy,
{
    f: F,
}

#[derive(Serialize, Deserialize)]
struct EmptyParams<>;

#[derive(Serialize, Deserialize)]
struct EmptyParamsEmptyWhere<>
where;

#[derive(Serialize, Deserialize)]
pub struct Fixed<const N: usize>;

// A bare const parameter as a generic argument reads like a type.
#[derive(Serialize, Deserialize)]
struct ConstParamAsArgument<const N: usize> {
    a: Fixed<N>,
    b: [Fixed<N>; N],
}
