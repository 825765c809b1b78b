// Reading attributes from real source text: lex with byte-range spans, parse
// the item, and compare recorded messages by text and by the source they
// cover.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/lexer.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "src/internals/attr.h"
#include "src/internals/name.h"

namespace korvo::internals::attr_testing {

struct ParsedItem {
  std::string source;
  SourceMap map;
  ItemSyntax item;
};

// Null (with a test failure) when the source does not lex or parse.
inline std::unique_ptr<ParsedItem> parse_source(std::string_view source) {
  auto parsed = std::make_unique<ParsedItem>();
  parsed->source = std::string(source);
  Result<TokenStream> tokens = lex(parsed->source, parsed->map);
  if (!tokens) {
    ADD_FAILURE() << "lex failed: " << tokens.error().text() << "\n  in: " << source;
    return nullptr;
  }
  Result<ItemSyntax> item = parse_item(*tokens);
  if (!item) {
    ADD_FAILURE() << "parse failed: " << item.error().text() << "\n  in: " << source;
    return nullptr;
  }
  parsed->item = std::move(*item);
  return parsed;
}

// Where a message should stand: the `nth` whole-word occurrence of `needle`
// in the source. An empty needle is the call site; "*" accepts any span.
struct At {
  std::string needle;
  int nth = 1;
};

struct Want {
  std::string text;  // "*" accepts any text (the parser's own wording)
  At at;
};

inline bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Byte range of `at` in `source`, or nullopt when it does not occur.
inline Optional<std::pair<uint32_t, uint32_t>> locate(std::string_view source, const At& at) {
  if (at.needle.empty()) return std::pair<uint32_t, uint32_t>{0, 0};
  int seen = 0;
  for (size_t pos = source.find(at.needle); pos != std::string_view::npos;
       pos = source.find(at.needle, pos + 1)) {
    size_t end = pos + at.needle.size();
    bool starts_word = is_word_char(at.needle.front()) && pos > 0 && is_word_char(source[pos - 1]);
    bool ends_word =
        is_word_char(at.needle.back()) && end < source.size() && is_word_char(source[end]);
    if (starts_word || ends_word) continue;
    if (++seen == at.nth) return std::pair<uint32_t, uint32_t>(pos, end);
  }
  return nullopt;
}

inline std::string describe(std::string_view source, uint32_t begin, uint32_t end) {
  if (begin == 0 && end == 0) return "<call site>";
  return "`" + std::string(source.substr(begin, end - begin)) + "` at " + std::to_string(begin) +
         ".." + std::to_string(end);
}

inline void expect_messages(const ParsedItem& parsed, const Optional<SpannedError>& error,
                            const Vec<Want>& want) {
  Vec<ErrorMessage> got;
  if (error) got = error->messages();
  std::string listing;
  for (const ErrorMessage& m : got) {
    listing +=
        "\n  " + m.text + "  @ " +
        describe(parsed.source, parsed.map.range(m.start).first, parsed.map.range(m.end).second);
  }
  ASSERT_EQ(got.size(), want.size()) << "in: " << parsed.source << "\ngot:" << listing;
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i) + " of: " + parsed.source + "\ngot:" + listing);
    if (want[i].text != "*") {
      EXPECT_EQ(got[i].text, want[i].text);
    } else {
      EXPECT_FALSE(got[i].text.empty());
    }
    if (want[i].at.needle == "*") continue;
    auto range = locate(parsed.source, want[i].at);
    ASSERT_TRUE(range) << "`" << want[i].at.needle << "` #" << want[i].at.nth << " not in source";
    EXPECT_EQ(parsed.map.range(got[i].start).first, range->first)
        << "expected " << describe(parsed.source, range->first, range->second);
    EXPECT_EQ(parsed.map.range(got[i].end).second, range->second)
        << "expected " << describe(parsed.source, range->first, range->second);
  }
}

// Token texts with one blank between any two, groups flattened to their
// delimiters: compares printed nodes without caring about spacing.
inline void append_normalized(std::string& out, const TokenStream& tokens) {
  for (const TokenTree& t : tokens) {
    if (!out.empty()) out += ' ';
    if (!t.is_group()) {
      out += t.to_string();
      continue;
    }
    static constexpr const char* kOpen[] = {"(", "{", "[", "<<"};
    static constexpr const char* kClose[] = {")", "}", "]", ">>"};
    size_t d = static_cast<size_t>(t.delimiter());
    out += kOpen[d];
    append_normalized(out, t.stream());
    out += ' ';
    out += kClose[d];
  }
}
inline std::string normalized(const TokenStream& tokens) {
  std::string out;
  append_normalized(out, tokens);
  return out;
}
inline std::string normalized(std::string_view rust) {
  Result<TokenStream> tokens = lex(rust, Span{});
  if (!tokens) return "<does not lex: " + std::string(rust) + ">";
  return normalized(*tokens);
}

// The source a token stream covers, from its first to its last token.
inline std::string covered(const ParsedItem& parsed, const TokenStream& tokens) {
  if (tokens.empty()) return "";
  uint32_t begin = parsed.map.range(tokens.first_span()).first;
  uint32_t end = parsed.map.range(tokens.last_span()).second;
  if (begin == 0 && end == 0) return "<call site>";
  return parsed.source.substr(begin, end - begin);
}

struct MessageCase {
  std::string source;
  Vec<Want> messages;
};

// `read` gives a record with `parsed` (null when the source did not parse)
// and `error`, the messages recorded while reading.
template <class ReadFn>
void run_message_cases(ReadFn read, const Vec<MessageCase>& cases) {
  for (const MessageCase& c : cases) {
    auto r = read(c.source);
    if (!r.parsed) continue;
    expect_messages(*r.parsed, r.error, c.messages);
  }
}

inline std::string rule_message(const std::string& word) {
  return "unknown rename rule `rename_all = \"" + word +
         "\"`, expected one of \"lowercase\", \"UPPERCASE\", \"PascalCase\", \"camelCase\", "
         "\"snake_case\", \"SCREAMING_SNAKE_CASE\", \"kebab-case\", \"SCREAMING-KEBAB-CASE\"";
}

// ---------------------------------------------------------------------------
// Printing the records' values for comparison

std::string printed(const auto& node) {
  return normalized(tokens_of(node));
}

inline const std::string kAbsent = "<absent>";

inline std::string printed_opt(const ExpressionPathSyntax* path) {
  return path ? printed(*path) : kAbsent;
}

inline std::string printed_list(const attr::Predicates* list) {
  if (!list) return kAbsent;
  std::string out = "[";
  for (const PredicateSyntax& p : *list) out += (out.size() > 1 ? " | " : "") + printed(p);
  return out + "]";
}

// The form printed_list gives for predicates written as Rust text.
inline std::string list_of(const Vec<std::string>& predicates) {
  std::string out = "[";
  for (const std::string& p : predicates) out += (out.size() > 1 ? " | " : "") + normalized(p);
  return out + "]";
}

inline Vec<std::string> texts(const std::set<Name>& names) {
  Vec<std::string> out;
  for (const Name& n : names) out.push_back(n.value);
  return out;
}

}  // namespace korvo::internals::attr_testing
