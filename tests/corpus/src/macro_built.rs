//! Items built by `macro_rules!`. Most fragments reach the derive wrapped
//! in invisible groups (`ident`, `tt` and `item` fragments do not), and
//! `$crate` arrives as an identifier of its own.

// Generated code repeats field types outside the item, where the item's own
// `allow` does not reach.
#![allow(unused_parens, unused_braces)]

use core::marker::PhantomData;

use korvo_derive::{Deserialize, Serialize};

use crate::opaque;

#[derive(Serialize, Deserialize)]
pub struct Marker;

pub trait Tagged {}

#[derive(Serialize, Deserialize)]
pub struct Fixed<const N: usize>;

impl Tagged for u8 {}

// No reference but to `str` or `[u8]` can be read, whatever it points to.
macro_rules! with_ty {
    ($name:ident, $t:ty) => {
        with_ty!($name, $t, #[korvo()], #[korvo(deserialize_with = "opaque::deserialize")]);
    };
    ($name:ident, $t:ty, #[$field:meta], #[$reference:meta]) => {
        #[derive(Serialize, Deserialize)]
        struct $name {
            #[$field] value: $t,
            #[$field] list: Vec<$t>,
            #[$field] pair: ($t, $t),
            #[$field] array: [$t; 2],
            #[$reference] reference: &'static $t,
            #[$field] boxed: Box<$t>,
        }
    };
}

with_ty!(TyPrimitive, u8);
with_ty!(TyPath, std::string::String);
with_ty!(TyGenericArgs, Option<Vec<u8>>);
with_ty!(TyTuple, (u8, u16));
with_ty!(TyArray, [u8; 4]);
with_ty!(TyFnPointer, fn(u8) -> u8, #[korvo(with = "opaque")], #[korvo(with = "opaque")]);

macro_rules! ty_in_generics {
    ($name:ident, $t:ty) => {
        #[derive(Serialize, Deserialize)]
        struct $name<T = $t, const N: usize = 1>
        where
            T: Into<$t>,
        {
            t: [T; N],
            phantom: PhantomData<fn() -> $t>,
        }
    };
}

ty_in_generics!(TyAsDefault, u32);

macro_rules! ty_tuple_fields {
    ($name:ident $(, $t:ty)* $(,)?) => {
        #[derive(Serialize, Deserialize)]
        struct $name($($t),*);
    };
}

ty_tuple_fields!(TyTupleFields, u8, String, (u8,), &'static [u8]);
ty_tuple_fields!(TyTupleFieldsTrailing, u8,);
ty_tuple_fields!(TyTupleFieldsNone);

macro_rules! with_expr {
    ($name:ident, $kind:ident, $len:expr, $a:expr, $b:expr) => {
        #[derive(Serialize, Deserialize)]
        struct $name {
            bytes: [u8; $len],
            fixed: Fixed<{ $len }>,
        }

        #[derive(Serialize, Deserialize)]
        #[repr(u8)]
        enum $kind {
            A = $a,
            B = $b,
            C,
        }
    };
}

with_expr!(ExprPlain, ExprPlainKind, 4, 1, 2);
with_expr!(ExprCompound, ExprCompoundKind, 2 + 2, 1 << 2, { 3 * 3 });
with_expr!(ExprCall, ExprCallKind, core::mem::size_of::<u16>(), u8::MAX - 10, 'c' as u8);

macro_rules! with_block {
    ($b:block) => {
        #[derive(Serialize, Deserialize)]
        enum BlockDiscriminant {
            A = $b,
        }

        #[derive(Serialize, Deserialize)]
        struct BlockLength {
            bytes: [u8; $b],
        }
    };
}

with_block!({ 1 + 1 });

macro_rules! with_literal {
    ($name:ident, $l:literal, $alias:literal) => {
        #[derive(Serialize, Deserialize)]
        #[korvo(rename = $l)]
        struct $name {
            #[korvo(rename = $l, alias = $alias)]
            field: u8,
        }
    };
}

with_literal!(LitPlain, "plain", "other");
with_literal!(LitRaw, r#"raw"#, r"raw_alias");

macro_rules! with_meta {
    ($name:ident, $container:meta, $field:meta) => {
        #[derive(Serialize, Deserialize)]
        #[korvo($container)]
        struct $name {
            #[korvo($field)]
            a: u8,
            #[korvo($field, alias = "second")]
            b: u8,
        }
    };
}

// Both fields take the field meta, so it must not give them one name.
with_meta!(MetaRename, rename = "renamed", rename(serialize = "x"));
with_meta!(MetaFlag, deny_unknown_fields, default);
with_meta!(MetaPair, rename(serialize = "s", deserialize = "d"), bound(serialize = "", deserialize = ""));
with_meta!(MetaPath, crate = "korvo", skip_serializing_if = "crate::macro_built::is_zero");

fn is_zero(n: &u8) -> bool {
    *n == 0
}

// A whole plain attribute as one fragment.
macro_rules! with_plain_meta {
    ($name:ident, $($m:meta),*) => {
        #[derive(Serialize, Deserialize)]
        $(#[$m])*
        struct $name {
            $(#[$m])*
            a: u8,
        }
    };
}

with_plain_meta!(PlainMeta, doc = "documented", allow(unused), cfg_attr(all(), allow(unused)));

macro_rules! with_path {
    ($name:ident, $p:path, $ty:path) => {
        #[derive(Serialize, Deserialize)]
        struct $name<T: $p, U>
        where
            U: $p + Send,
            T: $p + 'static,
        {
            t: T,
            u: U,
            as_type: $ty,
            in_generic: Option<$ty>,
        }
    };
}

with_path!(PathBound, Clone, String);
with_path!(PathLong, core::clone::Clone, ::std::string::String);
with_path!(PathGeneric, PartialEq<u8>, Vec<u8>);
with_path!(PathCrate, crate::macro_built::Tagged, crate::macro_built::Marker);

macro_rules! with_vis {
    ($v:vis, $fv:vis, $name:ident, $tuple:ident, $enum_name:ident) => {
        #[derive(Serialize, Deserialize)]
        $v struct $name {
            $fv a: u8,
        }

        #[derive(Serialize, Deserialize)]
        $v struct $tuple($fv u8, $fv u16);

        #[derive(Serialize, Deserialize)]
        $v enum $enum_name {
            A,
        }
    };
}

with_vis!(, , VisEmpty, VisEmptyTuple, VisEmptyEnum);
with_vis!(pub, pub, VisPub, VisPubTuple, VisPubEnum);
with_vis!(pub(crate), pub(super), VisCrate, VisCrateTuple, VisCrateEnum);
with_vis!(pub(in crate::macro_built), , VisInPath, VisInPathTuple, VisInPathEnum);

macro_rules! with_lifetime {
    ($name:ident, $lt:lifetime, $other:lifetime) => {
        #[derive(Serialize, Deserialize)]
        struct $name<$lt, $other: $lt, T: $lt + ?Sized>
        where
            $lt: $other,
            &$lt T: Copy,
        {
            text: &$lt str,
            other: &$other [u8],
            #[korvo(deserialize_with = "opaque::deserialize")]
            mutable: &$lt mut T,
            phantom: PhantomData<&$lt ()>,
            #[korvo(borrow = "'a")]
            borrowed: std::borrow::Cow<$lt, str>,
        }
    };
}

with_lifetime!(LifetimeFragments, 'a, 'b);

macro_rules! with_ident {
    ($name:ident, $enum_name:ident, $field:ident, $variant:ident, $param:ident) => {
        #[derive(Serialize, Deserialize)]
        struct $name<$param> {
            $field: $param,
        }

        #[derive(Serialize, Deserialize)]
        enum $enum_name<$param> {
            $variant($param),
            Other { $field: u8 },
        }
    };
}

with_ident!(IdentPlain, IdentPlainEnum, value, First, T);
with_ident!(IdentRaw, r#IdentRawEnum, r#type, r#Second, r#T);

macro_rules! with_tt {
    ($name:ident, $ty:tt, $lit:tt, $($body:tt)*) => {
        #[derive(Serialize, Deserialize)]
        #[korvo(rename = $lit)]
        struct $name {
            single: $ty,
            $($body)*
        }
    };
}

with_tt!(TtSimple, u8, "tt", rest: u16, more: Vec<String>,);
with_tt!(TtGrouped, (u8, u8), "grouped", #[korvo(skip)] skipped: [u8; 2]);
with_tt!(TtEmptyBody, String, "empty",);

// Fields given as a list of (attrs, vis, name, type), the usual wrapper.
macro_rules! forward_struct {
    (
        $(#[$attr:meta])*
        $vis:vis struct $name:ident {
            $($(#[$fattr:meta])* $fvis:vis $field:ident : $fty:ty),* $(,)?
        }
    ) => {
        #[derive(Serialize, Deserialize)]
        $(#[$attr])*
        $vis struct $name {
            $($(#[$fattr])* $fvis $field: $fty),*
        }
    };
}

forward_struct! {
    /// Documented through the macro.
    #[korvo(rename_all = "camelCase")]
    pub struct Forwarded {
        /// Field doc.
        #[korvo(default)]
        pub first_field: Option<u8>,
        second_field: Vec<(u8, String)>,
        #[korvo(rename = "third")]
        pub(crate) third_field: crate::macro_built::Marker,
    }
}

forward_struct! {
    struct ForwardedEmpty {}
}

macro_rules! forward_enum {
    (
        $(#[$attr:meta])*
        enum $name:ident {
            $($(#[$vattr:meta])* $variant:ident $(($($t:ty),*))? $(= $disc:expr)?),* $(,)?
        }
    ) => {
        #[derive(Serialize, Deserialize)]
        $(#[$attr])*
        enum $name {
            $($(#[$vattr])* $variant $(($($t),*))? $(= $disc)?),*
        }
    };
}

forward_enum! {
    #[repr(u8)]
    enum ForwardedUnits {
        #[korvo(rename = "a")]
        A = 1,
        B = 2 + 3,
        C,
    }
}

forward_enum! {
    enum ForwardedTuples {
        A(u8),
        B(u8, String),
        #[korvo(skip)]
        C(),
    }
}

// $crate paths in types, bounds and generic arguments.
macro_rules! with_crate_paths {
    () => {
        #[derive(Serialize, Deserialize)]
        struct CratePaths<T: $crate::macro_built::Tagged>
        where
            T: $crate::macro_built::Tagged,
        {
            marker: $crate::macro_built::Marker,
            phantom: ::core::marker::PhantomData<$crate::macro_built::Marker>,
            list: Vec<$crate::macro_built::Marker>,
            qualified: <T as $crate::macro_built::Carrier>::Item,
            t: T,
        }

        #[derive(Serialize, Deserialize)]
        enum CratePathsEnum {
            A($crate::macro_built::Marker),
            B { m: [$crate::macro_built::Marker; 1] },
        }
    };
}

pub trait Carrier {
    type Item;
}

impl<T> Carrier for T {
    type Item = u8;
}

with_crate_paths!();

// Fragments passed on through a second macro, nested twice.
macro_rules! outer {
    ($name:ident, $t:ty, $l:literal, $e:expr, $lt:lifetime) => {
        inner!($name, $t, $l, $e, $lt);
    };
}

macro_rules! inner {
    ($name:ident, $t:ty, $l:literal, $e:expr, $lt:lifetime) => {
        innermost!($name, $t, $l, $e, $lt);
    };
}

macro_rules! innermost {
    ($name:ident, $t:ty, $l:literal, $e:expr, $lt:lifetime) => {
        #[derive(Serialize, Deserialize)]
        #[korvo(rename = $l)]
        struct $name<$lt> {
            value: $t,
            list: Vec<$t>,
            bytes: [u8; $e],
            text: &$lt str,
        }
    };
}

outer!(NestedTwice, Option<u8>, "nested", 1 + 1, 'x);

// A type fragment handed on as a single token tree.
macro_rules! ty_as_tt {
    ($name:ident, $t:ty) => {
        tt_receiver!($name, $t);
    };
}

macro_rules! tt_receiver {
    ($name:ident, $t:tt) => {
        #[derive(Serialize, Deserialize)]
        struct $name($t, Vec<$t>);
    };
}

ty_as_tt!(TyThroughTt, u64);

// A macro that builds a field type with another macro.
macro_rules! vec_of {
    ($t:ty) => {
        Vec<$t>
    };
}

macro_rules! with_macro_type {
    ($name:ident, $t:ty) => {
        #[derive(Serialize, Deserialize)]
        struct $name {
            items: vec_of!($t),
            nested: vec_of!(vec_of!($t)),
        }
    };
}

with_macro_type!(MacroTypeInMacro, u8);

// The whole item as one fragment.
macro_rules! pass_item {
    ($item:item) => {
        $item
    };
}

pass_item! {
    #[derive(Serialize, Deserialize)]
    struct PassedItem {
        a: u8,
    }
}

pass_item! {
    #[derive(Serialize, Deserialize)]
    enum PassedEnum<T> {
        A(T),
    }
}

// cfg inside a macro-built item.
macro_rules! with_cfg {
    ($name:ident, $t:ty) => {
        #[derive(Serialize, Deserialize)]
        struct $name {
            #[cfg(any())]
            gone: $t,
            kept: $t,
        }
    };
}

with_cfg!(CfgInMacro, u8);

// Helper-attribute keys and values from expression, token-tree and ident
// fragments.
macro_rules! values_from_fragments {
    ($name:ident, $e:expr, $t:tt, $key:ident, $bound:literal, $lifetimes:expr) => {
        #[derive(Serialize, Deserialize)]
        #[korvo(rename = $e, bound = $bound)]
        struct $name<'a, 'b, T> {
            #[korvo(rename = $t)]
            a: u8,
            #[korvo($key = "keyed")]
            b: u8,
            #[korvo(borrow = $lifetimes, deserialize_with = "opaque::deserialize")]
            c: &'a &'b str,
            t: T,
        }
    };
}

values_from_fragments!(
    ValuesFromFragments,
    "by_expr",
    "by_tt",
    alias,
    "T: Clone + korvo::Serialize + for<'x> korvo::Deserialize<'x>",
    "'a + 'b"
);

// Fragments in qualified paths, trait objects and higher-ranked bounds.
macro_rules! fragments_in_paths {
    ($name:ident, $t:ty, $p:path, $lt:lifetime) => {
        #[derive(Serialize, Deserialize)]
        struct $name<F>
        where
            F: for<$lt> Fn(&$lt $t) -> &$lt $t,
        {
            qualified: <$t as $crate::macro_built::Carrier>::Item,
            #[korvo(with = "opaque")]
            object: Box<dyn $p>,
            #[korvo(with = "opaque")]
            object_with_more: Box<dyn $p + Send + 'static>,
            #[korvo(with = "opaque")]
            function: fn($t) -> $t,
            const_arg: $crate::macro_built::Fixed<{ 1 + 1 }>,
            f: F,
        }
    };
}

fragments_in_paths!(FragmentsInPaths, u8, core::fmt::Debug, 'q);
fragments_in_paths!(FragmentsInPathsGeneric, Vec<u8>, Iterator<Item = u8>, 'r);

// Fragments wrapped in fragments: each pass adds an invisible group.
macro_rules! nest_ty {
    ($t:ty) => { nest_ty!(@1 Vec<$t>); };
    (@1 $t:ty) => { nest_ty!(@2 Option<$t>); };
    (@2 $t:ty) => { nest_ty!(@3 ($t, $t)); };
    (@3 $t:ty) => { nest_ty!(@4 [$t; 1]); };
    (@4 $t:ty) => {
        #[derive(Serialize, Deserialize)]
        struct NestedTyFragments {
            a: $t,
            b: Box<$t>,
        }
    };
}

nest_ty!(u8);

macro_rules! nest_expr {
    ($e:expr) => { nest_expr!(@1 { $e + 1 }); };
    (@1 $e:expr) => { nest_expr!(@2 $e * 2); };
    (@2 $e:expr) => {
        #[derive(Serialize, Deserialize)]
        #[repr(u8)]
        enum NestedExprFragments {
            A = $e,
            B = { $e } + 1,
        }

        #[derive(Serialize, Deserialize)]
        // `Fixed<{ $e }>` is left out for now: the derives drop the invisible
        // groups of a field type they write back, and `{ ... } * 2` inside
        // those braces then reads as a block statement and a dereference.
        struct NestedExprLength {
            a: [u8; $e],
        }
    };
}

nest_expr!(1 + 1);

// An expression fragment as a doc value and as a bare const argument, and
// a path fragment with parenthesized arguments as a bound.
macro_rules! doc_and_const_fragments {
    ($doc:expr, $n:expr, $p:path) => {
        #[derive(Serialize, Deserialize)]
        #[doc = $doc]
        struct DocAndConstFragments<F: $p> {
            f: F,
            g: Fixed<$n>,
        }
    };
}

doc_and_const_fragments!("documented by a fragment", 3, Fn(u8) -> u8);

// The helper attribute itself as a `meta` fragment.
macro_rules! helper_as_meta {
    ($($m:meta),*) => {
        #[derive(Serialize, Deserialize)]
        $(#[$m])*
        struct HelperAsMeta {
            $(#[$m])*
            a: u8,
        }
    };
}

helper_as_meta!(korvo(rename = "x"), doc = "y");

macro_rules! vis_then_paren {
    ($v:vis, $name:ident) => {
        #[allow(unused_parens)]
        #[derive(Serialize, Deserialize)]
        pub struct $name($v (u8, u8), $v (u8));
    };
}

vis_then_paren!(pub, VisThenParen);
vis_then_paren!(, EmptyVisThenParen);
