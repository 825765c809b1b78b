/*
 * Converts variant and field names between the case conventions of `rename_all`, and parses the
 * words that name those conventions. Variant names are split at uppercase letters and field names
 * at underscores, so the two directions have separate helpers and separate switch tables. Letter
 * case is changed for ASCII only; other characters are copied byte for byte, though an uppercase
 * one still starts a new word in a variant name.
 */
#include "src/internals/case.h"

#include <algorithm>

#include "platform/one_of_members.h"
#include "platform/unicode.h"
#include "src/internals/uppercase_table.h"

namespace korvo::internals {
namespace {

// Lies above U+10FFFF, the highest code point, so it can't be mistaken for a decoded character.
constexpr char32_t kNotAChar = 0xFFFFFFFF;

// Unlike std::tolower this doesn't depend on the locale, and it accepts negative char values,
// which it returns unchanged.
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Multi-byte UTF-8 sequences hold no byte below 0x80, so changing the case of
// ASCII bytes one by one leaves every other character intact.
std::string ascii_lowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}
std::string ascii_uppercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}
std::string underscores_to_dashes(std::string s) {
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}

std::string variant_to_snake_case(std::string_view variant) {
  std::string out;
  // An estimate, not a limit: "ABC" reserves 4 bytes but yields the 5 of "a_b_c", and the string
  // simply grows.
  out.reserve(variant.size() + variant.size() / 2);
  for (size_t i = 0; i < variant.size();) {
    // Bytes that are not UTF-8 are no letters: copied, never preceded by `_`.
    char32_t c = kNotAChar;
    // The number of bytes to step over when decoding fails. Starting at 1 keeps the loop moving
    // forward.
    size_t bad = 1;
    size_t len = decode_utf8(variant, i, &c, &bad);
    if (len == 0) {
      len = bad;
      c = kNotAChar;
    }
    // The index test prevents a leading underscore. Every uppercase letter starts a word, so
    // "FooBar" gives "foo_bar" and "IOError" gives "i_o_error".
    if (i > 0 && is_uppercase(c)) out.push_back('_');
    if (len == 1) {
      out.push_back(ascii_lower(variant[i]));
    } else {
      out.append(variant.substr(i, len));
    }
    i += len;
  }
  return out;
}

std::string field_to_pascal_case(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  // Starts true so that the first letter is raised too. Underscores are dropped, and a run of them
  // counts as one: "foo__bar" gives "FooBar", "_" gives an empty string. A digit uses up the flag,
  // so "a_1b" gives "A1b".
  bool capitalize = true;
  // Only ASCII bytes change, so walking bytes is walking characters here: a
  // non-ASCII character clears the flag at its first byte and its other bytes
  // are appended unchanged.
  for (char c : field) {
    if (c == '_') {
      capitalize = true;
    } else if (capitalize) {
      out.push_back(ascii_upper(c));
      capitalize = false;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  const UppercaseRange* end = kUppercase + kUppercaseCount;
  // Finds the first range that starts after `c`; only the range before it can contain `c`. This
  // relies on the table being sorted by `first` without overlaps. If the result is the first
  // entry, `c` lies below all ranges.
  const UppercaseRange* it = std::upper_bound(
      kUppercase, end, c, [](char32_t v, const UppercaseRange& r) { return v < r.first; });
  return it != kUppercase && c <= (it - 1)->last;
}

RenameRuleResult RenameRule::from_str(std::string_view text) {
  for (const RenameRuleWord& entry : RENAME_RULES) {
    if (entry.word == text) return entry.rule;
  }
  return ParseError{std::string(text)};
}

std::string ParseError::to_string() const {
  std::string out =
      "unknown rename rule `rename_all = " + debug_str(unknown) + "`, expected one of ";
  for (size_t i = 0; i < RENAME_RULES.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_str(RENAME_RULES[i].word);
  }
  return out;
}

std::string RenameRule::apply_to_variant(std::string_view variant) const {
  switch (kind_) {
    case None:
    case PascalCase:
      return std::string(variant);
    case LowerCase:
      return ascii_lowercase(variant);
    case UpperCase:
      return ascii_uppercase(variant);
    case CamelCase: {
      std::string out(variant);
      if (!out.empty()) out[0] = ascii_lower(out[0]);
      return out;
    }
    case SnakeCase:
      return variant_to_snake_case(variant);
    case ScreamingSnakeCase:
      // Splitting must come before uppercasing. The other way round "FooBar" would become
      // "FOOBAR", and every letter would count as the start of a word.
      return ascii_uppercase(variant_to_snake_case(variant));
    case KebabCase:
      return underscores_to_dashes(variant_to_snake_case(variant));
    case ScreamingKebabCase:
      return underscores_to_dashes(ascii_uppercase(variant_to_snake_case(variant)));
  }
  // Every enumerator returns above, so this serves only a kind outside the enum.
  return std::string(variant);
}

std::string RenameRule::apply_to_field(std::string_view field) const {
  switch (kind_) {
    // A field name is taken to be lowercase with underscores already, so these rules return it
    // untouched, without checking that it is.
    case None:
    case LowerCase:
    case SnakeCase:
      return std::string(field);
    case UpperCase:
    case ScreamingSnakeCase:
      return ascii_uppercase(field);
    case PascalCase:
      return field_to_pascal_case(field);
    case CamelCase: {
      // Goes through PascalCase to join the words, then lowers the first byte: "foo_bar",
      // "FooBar", "fooBar". An empty result, as from "_", must not be indexed.
      std::string out = field_to_pascal_case(field);
      if (!out.empty()) out[0] = ascii_lower(out[0]);
      return out;
    }
    case KebabCase:
      return underscores_to_dashes(std::string(field));
    case ScreamingKebabCase:
      return underscores_to_dashes(ascii_uppercase(field));
  }
  return std::string(field);
}

}  // namespace korvo::internals

namespace korvo {
// The forms of a parsed rename rule, compiled once, here.
KORVO_ONE_OF_MEMBERS(internals::RenameRuleResult::Forms)
}  // namespace korvo
