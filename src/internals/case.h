// The case conventions of `rename_all` and `rename_all_fields`.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/one_of.h"

namespace korvo::internals {

class RenameRuleResult;

class RenameRule {
 public:
  enum Kind : uint8_t {
    None,  // no conversion; the rule of an absent key
    LowerCase,
    UpperCase,
    PascalCase,
    CamelCase,
    SnakeCase,
    ScreamingSnakeCase,
    KebabCase,
    ScreamingKebabCase,
  };

  constexpr RenameRule() = default;
  constexpr RenameRule(Kind kind) : kind_(kind) {}  // NOLINT: a rule is its kind

  constexpr Kind kind() const { return kind_; }
  friend constexpr bool operator==(RenameRule, RenameRule) = default;

  // The rule whose word is exactly `text`, or a ParseError holding `text`.
  static RenameRuleResult from_str(std::string_view text);

  // This rule unless it is None, else `other`.
  constexpr RenameRule or_(RenameRule other) const { return kind_ == None ? other : *this; }

  // Converts a variant name, taken to be PascalCase.
  std::string apply_to_variant(std::string_view variant) const;
  // Converts a field name, taken to be snake_case.
  std::string apply_to_field(std::string_view field) const;

 private:
  Kind kind_ = None;
};

struct RenameRuleWord {
  std::string_view word;
  RenameRule rule;
};

// The accepted words: the search order of `from_str` and the order in which
// its error lists them.
inline constexpr std::array<RenameRuleWord, 8> RENAME_RULES = {{
    {"lowercase", RenameRule::LowerCase},
    {"UPPERCASE", RenameRule::UpperCase},
    {"PascalCase", RenameRule::PascalCase},
    {"camelCase", RenameRule::CamelCase},
    {"snake_case", RenameRule::SnakeCase},
    {"SCREAMING_SNAKE_CASE", RenameRule::ScreamingSnakeCase},
    {"kebab-case", RenameRule::KebabCase},
    {"SCREAMING-KEBAB-CASE", RenameRule::ScreamingKebabCase},
}};

// A rule word that matched nothing. Holds its own copy of the text.
struct ParseError {
  std::string unknown;

  // unknown rename rule `rename_all = "..."`, expected one of "lowercase", ...
  std::string to_string() const;
};

class RenameRuleResult {
 public:
  RenameRuleResult(RenameRule rule) : v_(rule) {}               // NOLINT: implicit like a Result
  RenameRuleResult(ParseError error) : v_(std::move(error)) {}  // NOLINT

  using Forms = OneOf<RenameRule, ParseError>;

  bool ok() const { return holds_alternative<RenameRule>(v_); }
  explicit operator bool() const { return ok(); }
  RenameRule value() const { return get<RenameRule>(v_); }
  const ParseError& error() const { return get<ParseError>(v_); }

 private:
  Forms v_;
};

// Whether `c` has the Unicode `Uppercase` property (Rust's `char::is_uppercase`).
bool is_uppercase(char32_t c);

}  // namespace korvo::internals

namespace korvo {
// Compiled in case.cpp.
KORVO_ONE_OF_EXTERN(internals::RenameRuleResult::Forms)
}  // namespace korvo
