// Names written into generated code or messages, with the span of the source
// that gave them, and the set of names of one container, variant or field.
#pragma once

#include <compare>
#include <concepts>
#include <set>
#include <string>
#include <utility>

#include "platform/optional.h"
#include "platform/tokens.h"
#include "platform/vec.h"

namespace korvo {
struct StringLiteralSyntax;
struct SyntaxToken;
}  // namespace korvo

namespace korvo::internals {

// Equal and ordered by text alone, byte by byte; the span takes no part.
struct Name {
  std::string value;  // unescaped
  Span span;

  // An identifier's text at its span. Throws InternalError for a tree that is
  // no identifier.
  static Name from(const TokenTree& ident);
  static Name from(const SyntaxToken& ident);
  // A string literal's value (escapes resolved) at its span.
  static Name from(const StringLiteralSyntax& literal);

  // The display text.
  const std::string& to_string() const { return value; }

  friend bool operator==(const Name& a, const Name& b) { return a.value == b.value; }
  friend std::strong_ordering operator<=>(const Name& a, const Name& b) {
    return a.value <=> b.value;
  }
};

// One string literal holding the text, at the name's span.
void emit_tokens(TokenStream& out, const Name& name);

// The identifier without its `r#`, at its own span. Throws InternalError for a
// tree that is no identifier.
TokenTree unraw(const TokenTree& ident);
SyntaxToken unraw(const SyntaxToken& ident);

// An attribute slot of one name (`get` gives the value it holds, if any) and
// one of many names (`get` gives them all in the order given).
template <class S>
concept NameSlot = requires(S slot) {
  { std::move(slot).get() } -> std::convertible_to<Optional<Name>>;
};
template <class S>
concept AliasSlot = requires(S slot) {
  { std::move(slot).get() } -> std::convertible_to<Vec<Name>>;
};

class MultiName {
 public:
  // `serialize` and `deserialize` are the names given by `rename`, if any;
  // the source name stands in for an absent one. The aliases keep the first
  // of several names with one text.
  static MultiName from_attrs(Name source, Optional<Name> serialize, Optional<Name> deserialize,
                              Vec<Name> aliases = {});
  template <NameSlot S>
  static MultiName from_attrs(Name source, S serialize, S deserialize) {
    return from_attrs(std::move(source), std::move(serialize).get(), std::move(deserialize).get());
  }
  template <NameSlot S, AliasSlot A>
  static MultiName from_attrs(Name source, S serialize, S deserialize, A aliases) {
    return from_attrs(std::move(source), std::move(serialize).get(), std::move(deserialize).get(),
                      std::move(aliases).get());
  }

  const Name& serialize_name() const { return serialize_; }
  const Name& deserialize_name() const { return deserialize_; }
  // Every name accepted when deserializing, in byte order of their texts.
  const std::set<Name>& deserialize_aliases() const { return deserialize_aliases_; }

  // Whether `rename` gave that side; rename rules leave such a side alone.
  bool serialize_given() const { return serialize_given_; }
  bool deserialize_given() const { return deserialize_given_; }

  // For the rename rules of the attribute records: a new text, same span.
  void set_serialize_value(std::string value) { serialize_.value = std::move(value); }
  void set_deserialize_value(std::string value) { deserialize_.value = std::move(value); }
  // No change when a name with this text is already there.
  void insert_alias(Name alias) { deserialize_aliases_.insert(std::move(alias)); }

 private:
  MultiName(Name serialize, bool serialize_given, Name deserialize, bool deserialize_given,
            std::set<Name> deserialize_aliases)
      : serialize_(std::move(serialize)),
        serialize_given_(serialize_given),
        deserialize_(std::move(deserialize)),
        deserialize_given_(deserialize_given),
        deserialize_aliases_(std::move(deserialize_aliases)) {}

  Name serialize_;
  bool serialize_given_;
  Name deserialize_;
  bool deserialize_given_;
  std::set<Name> deserialize_aliases_;
};

}  // namespace korvo::internals
