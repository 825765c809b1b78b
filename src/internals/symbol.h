// The keywords of `#[korvo(...)]` attributes and the plain attributes the
// readers look at.
#pragma once

#include <string>
#include <string_view>

namespace korvo {
// A declaration is enough here, because `matches` takes the path by reference. Only the source
// file needs the full syntax header.
struct PathSyntax;
}  // namespace korvo

namespace korvo::internals {

// A keyword as a small value, cheap to copy and usable in constant expressions. One object serves
// both to recognise a word and to print it in messages.
class Symbol {
 public:
  // The text is not copied, so its characters must outlive the symbol. `explicit` keeps a plain
  // string from turning into a symbol unnoticed.
  explicit constexpr Symbol(std::string_view text) : text_(text) {}

  constexpr std::string_view text() const { return text_; }
  // The display text, for messages.
  std::string to_string() const { return std::string(text_); }

  // Whether `path` is exactly this one identifier: no leading `::`, one
  // segment, no arguments, not raw.
  bool matches(const PathSyntax& path) const;

  // Compares the characters and not their addresses, so symbols made from separate but equal texts
  // are equal.
  friend constexpr bool operator==(Symbol a, Symbol b) { return a.text_ == b.text_; }

 private:
  std::string_view text_;
};

namespace symbol {

// The constants view string literals, which last for the whole program, and `inline` gives all
// including files the same object. The spelling is what gets compared, so it must be exact.
inline constexpr Symbol ALIAS{"alias"};
inline constexpr Symbol BORROW{"borrow"};
inline constexpr Symbol BOUND{"bound"};
inline constexpr Symbol CONTENT{"content"};
inline constexpr Symbol CRATE{"crate"};
inline constexpr Symbol DEFAULT{"default"};
inline constexpr Symbol DENY_UNKNOWN_FIELDS{"deny_unknown_fields"};
inline constexpr Symbol DESERIALIZE{"deserialize"};
inline constexpr Symbol DESERIALIZE_WITH{"deserialize_with"};
inline constexpr Symbol EXPECTING{"expecting"};
inline constexpr Symbol FIELD_IDENTIFIER{"field_identifier"};
inline constexpr Symbol FLATTEN{"flatten"};
inline constexpr Symbol FROM{"from"};
inline constexpr Symbol GETTER{"getter"};
inline constexpr Symbol INTO{"into"};
inline constexpr Symbol KORVO{"korvo"};
inline constexpr Symbol NON_EXHAUSTIVE{"non_exhaustive"};
inline constexpr Symbol OTHER{"other"};
inline constexpr Symbol REMOTE{"remote"};
inline constexpr Symbol RENAME{"rename"};
// Equality covers the whole text, so `rename`, `rename_all` and `rename_all_fields` stay distinct
// although each begins the next.
inline constexpr Symbol RENAME_ALL{"rename_all"};
inline constexpr Symbol RENAME_ALL_FIELDS{"rename_all_fields"};
inline constexpr Symbol REPR{"repr"};
inline constexpr Symbol SERIALIZE{"serialize"};
inline constexpr Symbol SERIALIZE_WITH{"serialize_with"};
inline constexpr Symbol SKIP{"skip"};
inline constexpr Symbol SKIP_DESERIALIZING{"skip_deserializing"};
inline constexpr Symbol SKIP_SERIALIZING{"skip_serializing"};
inline constexpr Symbol SKIP_SERIALIZING_IF{"skip_serializing_if"};
inline constexpr Symbol TAG{"tag"};
inline constexpr Symbol TRANSPARENT{"transparent"};
inline constexpr Symbol TRY_FROM{"try_from"};
inline constexpr Symbol UNTAGGED{"untagged"};
inline constexpr Symbol VARIANT_IDENTIFIER{"variant_identifier"};
inline constexpr Symbol WITH{"with"};

}  // namespace symbol

}  // namespace korvo::internals
