/*
 * Reads the attributes of one field into a Field record and works out which lifetimes the field
 * borrows when it is deserialized. Field::from_ast fills a FieldSlots, first from a `borrow` on
 * the enclosing variant and then from the field's own keys through read_key, adds the values that
 * follow from other keys or from the type, and moves the result into the record. Two recursive
 * walks collect lifetimes from types and from raw macro tokens, while the type tests recognise
 * `str`, `[u8]`, `Option` and `Cow` by spelling alone. Field::rename_by_rules works on a finished
 * Field and leaves explicitly given names as they are.
 */
#include "src/internals/attr_field.h"

#include <string>
#include <utility>

#include "platform/meta.h"
#include "platform/rebuild_assign.h"
#include "platform/vec.h"
#include "platform/visit_depth.h"
#include "src/internals/ungroup.h"

namespace korvo::internals::attr {

namespace {

using symbol::ALIAS;
using symbol::BORROW;
using symbol::BOUND;
using symbol::DEFAULT;
using symbol::DESERIALIZE_WITH;
using symbol::FLATTEN;
using symbol::GETTER;
using symbol::RENAME;
using symbol::SERIALIZE_WITH;
using symbol::SKIP;
using symbol::SKIP_DESERIALIZING;
using symbol::SKIP_SERIALIZING;
using symbol::SKIP_SERIALIZING_IF;
using symbol::WITH;

// The slots of one field, alive while its attributes are read.
struct FieldSlots {
  // The aliases slot is created with the `rename` symbol although both `rename` and `alias` feed
  // it.
  explicit FieldSlots(const Ctxt& cx)
      : ser_name(Attr<Name>::none(cx, RENAME)),
        de_name(Attr<Name>::none(cx, RENAME)),
        aliases(VecAttr<Name>::none(cx, RENAME)),
        skip_serializing(BoolAttr::none(cx, SKIP_SERIALIZING)),
        skip_deserializing(BoolAttr::none(cx, SKIP_DESERIALIZING)),
        skip_serializing_if(Attr<ExpressionPathSyntax>::none(cx, SKIP_SERIALIZING_IF)),
        default_value(Attr<Default>::none(cx, DEFAULT)),
        serialize_with(Attr<ExpressionPathSyntax>::none(cx, SERIALIZE_WITH)),
        deserialize_with(Attr<ExpressionPathSyntax>::none(cx, DESERIALIZE_WITH)),
        ser_bound(Attr<Predicates>::none(cx, BOUND)),
        de_bound(Attr<Predicates>::none(cx, BOUND)),
        borrowed_lifetimes(Attr<Lifetimes>::none(cx, BORROW)),
        getter(Attr<ExpressionPathSyntax>::none(cx, GETTER)),
        flatten(BoolAttr::none(cx, FLATTEN)) {}

  Attr<Name> ser_name;
  Attr<Name> de_name;
  VecAttr<Name> aliases;
  BoolAttr skip_serializing;
  BoolAttr skip_deserializing;
  Attr<ExpressionPathSyntax> skip_serializing_if;
  Attr<Default> default_value;
  // This slot and deserialize_with can be filled by their own keys or together by `with`.
  Attr<ExpressionPathSyntax> serialize_with;
  // Can also be filled by Field::from_ast, with a helper path for a borrowed `Cow`, if no key has
  // set it.
  Attr<ExpressionPathSyntax> deserialize_with;
  Attr<Predicates> ser_bound;
  Attr<Predicates> de_bound;
  Attr<Lifetimes> borrowed_lifetimes;
  Attr<ExpressionPathSyntax> getter;
  BoolAttr flatten;
};

// What a field reader needs besides the slots.
struct FieldInput {
  // Both members are references, so the input must not outlive the field and the name it was built
  // from.
  const FieldSyntax& field;
  // The name before any renaming, used in messages.
  const Name& source;
};

// Records a message for every lifetime of `wanted` that the field lacks.
void report_missing(const Ctxt& cx, const FieldInput& in, const Lifetimes& wanted,
                    const Lifetimes& available) {
  // With `'a` in the type and `'a` and `'b` wanted, one message is recorded, for `'b`. The wanted
  // set itself is not trimmed.
  for (const LifetimeSyntax& lifetime : wanted) {
    if (!available.count(lifetime))
      cx.error_spanned_by(in.field, "field `" + in.source.to_string() +
                                        "` does not have lifetime " + lifetime.to_string());
  }
}

// One key of a field's `#[korvo(...)]`; an error returned ends the attribute.
Status read_key(const Ctxt& cx, const FieldInput& in, FieldSlots& s, MetaItemCursor& meta) {
  const PathSyntax& key = meta.path();

  if (RENAME.matches(key)) {
    // Unlike on a container, `rename` on a field can also add to the aliases, so that slot is
    // passed along.
    return read_multiple_renames(cx, meta, s.ser_name, s.de_name, s.aliases);
  } else if (ALIAS.matches(key)) {
    return read_alias(cx, meta, s.aliases);
  } else if (DEFAULT.matches(key)) {
    // No shape test is needed here, unlike for the container's `default`: both forms are accepted
    // on any field.
    if (meta.peek_token('=')) {
      auto path = parse_lit_into_expr_path(cx, DEFAULT, meta);
      if (!path) return std::move(path).error();
      if (*path) s.default_value.set(key, Default::from_path(std::move(**path)));
    } else {
      s.default_value.set(key, Default::standard());
    }
  } else if (SKIP_SERIALIZING.matches(key)) {
    s.skip_serializing.set_true(key);
  } else if (SKIP_DESERIALIZING.matches(key)) {
    s.skip_deserializing.set_true(key);
  } else if (SKIP.matches(key)) {
    // `skip` has no slot of its own. It sets both flags, so writing `skip` next to
    // `skip_serializing` sets the same slot twice.
    s.skip_serializing.set_true(key);
    s.skip_deserializing.set_true(key);
  } else if (SKIP_SERIALIZING_IF.matches(key)) {
    return read_path_into(cx, SKIP_SERIALIZING_IF, meta, s.skip_serializing_if);
  } else if (SERIALIZE_WITH.matches(key)) {
    return read_path_into(cx, SERIALIZE_WITH, meta, s.serialize_with);
  } else if (DESERIALIZE_WITH.matches(key)) {
    return read_path_into(cx, DESERIALIZE_WITH, meta, s.deserialize_with);
  } else if (WITH.matches(key)) {
    // One key fills both slots, which means `with` and `serialize_with` on one field compete for
    // the same slot.
    return read_with(cx, meta, s.serialize_with, s.deserialize_with);
  } else if (BOUND.matches(key)) {
    return read_bound(cx, meta, s.ser_bound, s.de_bound);
  } else if (BORROW.matches(key)) {
    // `borrow = "..."` lists the lifetimes to borrow, a bare `borrow` takes every lifetime found
    // in the type.
    if (meta.peek_token('=')) {
      auto lifetimes = parse_lit_into_lifetimes(cx, meta);
      if (!lifetimes) return std::move(lifetimes).error();
      // For a type without lifetimes borrowable_lifetimes has already recorded the error, and the
      // slot stays unset. Otherwise the requested set is stored, including lifetimes that
      // report_missing complained about.
      if (auto available = borrowable_lifetimes(cx, in.source, in.field)) {
        report_missing(cx, in, *lifetimes, *available);
        s.borrowed_lifetimes.set(key, std::move(*lifetimes));
      }
    } else if (auto available = borrowable_lifetimes(cx, in.source, in.field)) {
      s.borrowed_lifetimes.set(key, std::move(*available));
    }
  } else if (GETTER.matches(key)) {
    return read_path_into(cx, GETTER, meta, s.getter);
  } else if (FLATTEN.matches(key)) {
    s.flatten.set_true(key);
  } else {
    // Returning the error ends this attribute, so later keys in it are not read.
    return meta.error_at_path("unknown korvo field attribute `" + key_text(key) + "`");
  }
  return nullopt;
}

// `_korvo::__private229::de::<function>`, every new identifier at the call
// site.
ExpressionPathSyntax private_de_path(const TokenTree& private_ident, const char* function) {
  ExpressionPathSyntax out;
  // The second segment is supplied by the caller; the others are fixed or come from function. The
  // loop variable is a copy, because elements of an initializer list are const and could not be
  // moved from.
  for (SyntaxToken segment : {SyntaxToken::ident("_korvo"), SyntaxToken(private_ident),
                              SyntaxToken::ident("de"), SyntaxToken::ident(function)})
    out.path.segments.push(PathSegment{std::move(segment), {}}, OpToken::make("::"));
  return out;
}

void collect_from_type(const TypeSyntax& ty, Lifetimes& out, size_t depth);

// Finds lifetimes where there is no parsed type, as in the arguments of a macro. A lifetime shows
// up as an apostrophe joined to the next token, followed by an identifier, so `m!(&'a [T])` yields
// `'a`.
void collect_from_tokens(const TokenStream& tokens, Lifetimes& out, size_t depth) {
  // Checked on entry to each level. The count carries on from the type walk, so nesting in types
  // and in token groups adds up.
  check_visit_depth(depth);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& tree = tokens[i];
    if (tree.is_group()) {
      // Groups are separate trees, so lifetimes within brackets or parentheses are found only by
      // descending.
      collect_from_tokens(tree.stream(), out, depth + 1);
    } else if (tree.is_punct('\'') && tree.spacing() == Spacing::Joint && i + 1 < tokens.size()) {
      // The tree after the apostrophe is taken either way.
      const TokenTree& next = tokens[++i];
      if (next.is_ident()) {
        LifetimeSyntax lifetime;
        // The lifetime is put together again from its two tokens; the apostrophe keeps its
        // original span so that messages can still point at the source.
        lifetime.apostrophe = SyntaxToken::punct('\'', Spacing::Joint, tree.span());
        lifetime.ident = SyntaxToken(next);
        out.insert(std::move(lifetime));
      }
    }
  }
}

// Adds the lifetimes written anywhere in the listed kinds of type. A kind without a branch here
// adds nothing, so a new one has to be given its own branch to be searched.
void collect_from_type(const TypeSyntax& ty, Lifetimes& out, size_t depth) {
  check_visit_depth(depth);
  const size_t next = depth + 1;
  if (const auto* a = ty.as<TypeArray>()) {
    collect_from_type(*a->elem, out, next);
  } else if (const auto* g = ty.as<TypeGroup>()) {
    collect_from_type(*g->elem, out, next);
  } else if (const auto* p = ty.as<TypeParen>()) {
    collect_from_type(*p->elem, out, next);
  } else if (const auto* s = ty.as<TypeSlice>()) {
    collect_from_type(*s->elem, out, next);
  } else if (const auto* ptr = ty.as<TypePtr>()) {
    collect_from_type(*ptr->elem, out, next);
  } else if (const auto* r = ty.as<TypeReference>()) {
    // An elided lifetime adds nothing: `&'a str` yields `'a`, `&str` yields none. The referenced
    // type is searched in both cases.
    if (r->lifetime) out.insert(*r->lifetime);
    collect_from_type(*r->elem, out, next);
  } else if (const auto* t = ty.as<TypeTuple>()) {
    for (const TypeSyntax& elem : t->elems.elements) collect_from_type(elem, out, next);
  } else if (const auto* path = ty.as<PathTypeSyntax>()) {
    // In `<T as Trait<'a>>::Out` the type `T` hangs on the qualified self and is not part of the
    // segments, so it needs its own visit.
    if (path->qself) collect_from_type(*path->qself->ty, out, next);
    // Arguments can sit on any segment, not just the last, so the whole path is walked.
    for (const PathSegment& segment : path->path.segments.elements) {
      const AngleBracketedArgs* args = segment.angle();
      if (!args) continue;
      // `Foo<'a, Bar<'b>, Item = &'c T>` yields `'a` directly, `'b` through the inner type and
      // `'c` through the binding. Arguments of other kinds are passed over.
      for (const GenericArgument& arg : args->args.elements) {
        if (const LifetimeSyntax* lifetime = arg.lifetime()) {
          out.insert(*lifetime);
        } else if (const TypeSyntax* inner = arg.type()) {
          collect_from_type(*inner, out, next);
        } else if (const auto* binding = get_if<AssocType>(&arg.value)) {
          collect_from_type(*binding->ty, out, next);
        }
      }
    }
  } else if (const auto* mac = ty.as<TypeMacro>()) {
    collect_from_tokens(mac->tokens(), out, next);
  }
}

// The last segment of a path type, if the type is one (its qualified self is
// not looked at).
const PathSegment* last_segment(const TypeSyntax& ty) {
  // The result points into the given type and is valid only as long as that type lives. Null means
  // the type is not a path or has no segments.
  const auto* path = ungroup(ty).as<PathTypeSyntax>();
  if (!path || path->path.segments.empty()) return nullptr;
  return &path->path.segments.elements.back();
}

}  // namespace

// ---------------------------------------------------------------------------
// Type tests

bool is_primitive_path(const PathSyntax& path, std::string_view text) {
  // Matches the bare word only: `str` passes, while `::str`, `std::str` and `str<T>` do not.
  return !path.leading_colon && path.segments.size() == 1 &&
         path.segments.elements[0].ident.is_keyword(text) &&
         !path.segments.elements[0].has_arguments();
}

// A qualified self rules the type out, since `<T>::str` would otherwise be judged by its path
// alone.
bool is_primitive_type(const TypeSyntax& ty, std::string_view text) {
  const auto* path = ungroup(ty).as<PathTypeSyntax>();
  return path && !path->qself && is_primitive_path(path->path, text);
}

bool is_str(const TypeSyntax& ty) {
  return is_primitive_type(ty, "str");
}

bool is_slice_u8(const TypeSyntax& ty) {
  const auto* slice = ungroup(ty).as<TypeSlice>();
  return slice && is_primitive_type(*slice->elem, "u8");
}

// `&mut` references are refused. The lifetime is not looked at, so `&str` and `&'a str` are
// treated alike.
bool is_reference(const TypeSyntax& ty, TypeTest elem) {
  const auto* ref = ungroup(ty).as<TypeReference>();
  return ref && !ref->mut_token && elem(*ref->elem);
}

bool is_implicitly_borrowed_reference(const TypeSyntax& ty) {
  return is_reference(ty, is_str) || is_reference(ty, is_slice_u8);
}

// Compares the last segment and resolves nothing: `Option<&str>` and `std::option::Option<&str>`
// both match, and so does any other type named `Option` with one fitting argument.
bool is_option(const TypeSyntax& ty, TypeTest elem) {
  const PathSegment* segment = last_segment(ty);
  if (!segment || !segment->ident.is_keyword("Option")) return false;
  const AngleBracketedArgs* args = segment->angle();
  if (!args || args->args.size() != 1) return false;
  // Null if the single argument is not a type, for instance a lifetime.
  const TypeSyntax* arg = args->args.elements[0].type();
  return arg && elem(*arg);
}

// One level of `Option` is looked through. `Option<Option<&str>>` fails, because the inner test
// accepts references only.
bool is_implicitly_borrowed(const TypeSyntax& ty) {
  return is_implicitly_borrowed_reference(ty) || is_option(ty, is_implicitly_borrowed_reference);
}

bool is_cow(const TypeSyntax& ty, TypeTest elem) {
  const PathSegment* segment = last_segment(ty);
  if (!segment || !segment->ident.is_keyword("Cow")) return false;
  const AngleBracketedArgs* args = segment->angle();
  // The lifetime must be written out: `Cow<'a, str>` passes, `Cow<str>` has one argument and does
  // not.
  if (!args || args->args.size() != 2 || !args->args.elements[0].lifetime()) return false;
  const TypeSyntax* arg = args->args.elements[1].type();
  return arg && elem(*arg);
}

// ---------------------------------------------------------------------------
// Lifetimes

void collect_lifetimes(const TypeSyntax& ty, Lifetimes& out) {
  // Adds to the set without clearing it, so the caller decides whether results accumulate.
  collect_from_type(ty, out, 0);
}

void collect_lifetimes_from_tokens(const TokenStream& tokens, Lifetimes& out) {
  collect_from_tokens(tokens, out, 0);
}

// Gives the lifetimes of the field's type, or nullopt after recording an error if there are none.
// A returned set is therefore not empty, and callers need no message of their own.
Optional<Lifetimes> borrowable_lifetimes(const Ctxt& cx, const Name& name,
                                         const FieldSyntax& field) {
  Lifetimes lifetimes;
  collect_lifetimes(field.ty, lifetimes);
  if (lifetimes.empty()) {
    cx.error_spanned_by(field, "field `" + name.to_string() + "` has no lifetimes to borrow");
    return nullopt;
  }
  return lifetimes;
}

// ---------------------------------------------------------------------------
// The record

Field Field::from_ast(const Ctxt& cx, size_t index, const FieldSyntax& field,
                      const Variant* variant, const Default& container_default,
                      const TokenTree& private_ident) {
  FieldSlots s(cx);
  // An unnamed field is named after its position, so index 1 gives the name `1`. That name has no
  // place in the source and gets the call-site span.
  const Name source = field.ident ? Name::from(unraw(*field.ident))
                                  : Name{std::to_string(index), Span::call_site()};
  const FieldInput in{field, source};

  // `borrow` on a newtype variant stands for its field; the field's own
  // `borrow` is then a duplicate of the variant's key.
  if (variant && variant->borrow_) {
    // Has to come before the field's own keys are read, because the order of the two set calls
    // decides which one counts as the duplicate. The path of the variant's key is stored with the
    // value.
    const BorrowAttribute& borrow = *variant->borrow_;
    if (auto available = borrowable_lifetimes(cx, source, field)) {
      if (borrow.lifetimes) {
        report_missing(cx, in, *borrow.lifetimes, *available);
        s.borrowed_lifetimes.set(borrow.path, *borrow.lifetimes);
      } else {
        s.borrowed_lifetimes.set(borrow.path, std::move(*available));
      }
    }
  }

  for_each_korvo_key(cx, field.attrs,
                     [&](MetaItemCursor& meta) { return read_key(cx, in, s, meta); });

  // Taken out early because the default depends on it; the record below uses this local, as the
  // slot has been moved from. An explicit `default` on the field wins over the standard one. If
  // the container has a default, the field's slot is left unset.
  const bool skip_deserializing = std::move(s.skip_deserializing).get();
  // A skipped field of a container without default takes the type's own.
  if (container_default.is_none() && skip_deserializing)
    s.default_value.set_if_none(Default::standard());

  // No `borrow` key and a refused one look the same from here on: an empty set.
  Lifetimes borrowed = std::move(s.borrowed_lifetimes).get().value_or(Lifetimes());
  if (!borrowed.empty()) {
    // A borrowed `Cow<'a, str>` or `Cow<'a, [u8]>` gets a helper function as its deserializer, but
    // a path given by `deserialize_with` or `with` is kept.
    if (is_cow(field.ty, is_str))
      s.deserialize_with.set_if_none(private_de_path(private_ident, "borrow_cow_str"));
    else if (is_cow(field.ty, is_slice_u8))
      s.deserialize_with.set_if_none(private_de_path(private_ident, "borrow_cow_bytes"));
  } else if (is_implicitly_borrowed(field.ty)) {
    // `&'a str`, `&'a [u8]` and an `Option` of either borrow without being asked to. A `Cow` is
    // not among them and needs an explicit `borrow`.
    collect_lifetimes(field.ty, borrowed);
  }

  Field f(MultiName::from_attrs(source, std::move(s.ser_name), std::move(s.de_name),
                                std::move(s.aliases)));
  f.skip_serializing_ = std::move(s.skip_serializing).get();
  f.skip_deserializing_ = skip_deserializing;
  f.skip_serializing_if_ = std::move(s.skip_serializing_if).get();
  f.default_value_ = std::move(s.default_value).get().value_or(Default());
  f.serialize_with_ = std::move(s.serialize_with).get();
  // Must follow the `Cow` step above, which may have just filled this slot.
  f.deserialize_with_ = std::move(s.deserialize_with).get();
  f.ser_bound_ = std::move(s.ser_bound).get();
  f.de_bound_ = std::move(s.de_bound).get();
  f.borrowed_lifetimes_ = std::move(borrowed);
  f.getter_ = std::move(s.getter).get();
  f.flatten_ = std::move(s.flatten).get();
  return f;
}

// Applies the container's or variant's naming rules to the names that no key has set. With
// `rename` given for serializing only, the deserialize name still follows its rule.
void Field::rename_by_rules(RenameAllRules rules) {
  if (!name_.serialize_given())
    name_.set_serialize_value(rules.serialize.apply_to_field(name_.serialize_name().value));
  if (!name_.deserialize_given())
    name_.set_deserialize_value(rules.deserialize.apply_to_field(name_.deserialize_name().value));
  // Runs last so that the name added is the final one, after the rule. It is added for explicitly
  // given names too.
  name_.insert_alias(name_.deserialize_name());
}

Field::Field(const Field& o) = default;
Field::Field(Field&& o) noexcept = default;
// Rebuilt, not assigned member by member: see rebuild_assign.
Field& Field::operator=(const Field& o) {
  return rebuild_assign(*this, o);
}
// The rebuild runs under noexcept, so an exception thrown in it would terminate the program.
Field& Field::operator=(Field&& o) noexcept {
  return rebuild_assign(*this, std::move(o));
}
Field::~Field() = default;

}  // namespace korvo::internals::attr
