// Items driven through the front end from source text: the messages it
// records (compared by text and by the source they cover) and a one-line
// description of the model it builds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/function_ref.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "src/front.h"
#include "src/internals/ast.h"
#include "src/internals/ctxt.h"
#include "src/private.h"
#include "tests/cpp/attr_test_util.h"

namespace korvo::internals::model_testing {

using attr_testing::At;
using attr_testing::expect_messages;
using attr_testing::parse_source;
using attr_testing::ParsedItem;
using attr_testing::Want;

struct Road {
  std::unique_ptr<ParsedItem> parsed;
  Optional<SpannedError> error;
  // How often the front end handed over a checked model.
  int generated = 0;
};

// The whole front end over `source`; `inspect` sees the checked model.
inline Road run_road(std::string_view source, Derive derive,
                     FunctionRef<void(const Container&)> inspect) {
  Road road;
  road.parsed = parse_source(source);
  if (!road.parsed) return road;
  Result<TokenStream> out = front::expand(road.parsed->item, derive, [&](const Container& cont) {
    ++road.generated;
    inspect(cont);
    return TokenStream();
  });
  if (!out) road.error = std::move(out).error();
  return road;
}
inline Road run_road(std::string_view source, Derive derive) {
  return run_road(source, derive, [](const Container&) {});
}

// Container::from_ast on its own, so that a model with problems can be
// looked at too. `inspect` is not called for a union.
inline Road run_from_ast(std::string_view source, Derive derive,
                         FunctionRef<void(const Container&)> inspect) {
  Road road;
  road.parsed = parse_source(source);
  if (!road.parsed) return road;
  with_ctxt([&](Ctxt& cx) {
    Optional<Container> cont =
        Container::from_ast(cx, road.parsed->item, derive, private_::ident());
    if (cont) {
      ++road.generated;
      inspect(*cont);
    }
    road.error = std::move(cx).check();
  });
  return road;
}

struct MessageCase {
  std::string source;
  Vec<Want> messages;
};

// Every case through the whole front end for `derive`.
inline void expect_road_messages(Derive derive, const Vec<MessageCase>& cases) {
  for (const MessageCase& c : cases) {
    Road road = run_road(c.source, derive);
    if (!road.parsed) continue;
    expect_messages(*road.parsed, road.error, c.messages);
    EXPECT_EQ(road.generated, c.messages.empty() ? 1 : 0) << "in: " << c.source;
  }
}

inline const char* style_name(Style style) {
  switch (style) {
    case Style::Struct:
      return "Struct";
    case Style::Tuple:
      return "Tuple";
    case Style::Newtype:
      return "Newtype";
    case Style::Unit:
      return "Unit";
  }
  return "?";
}

inline std::string member_text(const MemberSyntax& member) {
  if (const SyntaxToken* ident = member.ident()) return ident->tree.to_string();
  return "#" + std::to_string(member.unnamed()->index);
}

// ` ser/de [aliases]`, each name by its text.
inline std::string names_text(const MultiName& name) {
  std::string out = " " + name.serialize_name().value + "/" + name.deserialize_name().value + " [";
  bool first = true;
  for (const Name& alias : name.deserialize_aliases()) {
    if (!first) out += ",";
    out += alias.value;
    first = false;
  }
  return out + "]";
}

// Nothing for Default::None.
inline std::string default_text(const attr::Default& d) {
  if (d.is_default()) return " default";
  if (d.is_path()) return " default=" + tokens_of(*d.path()).to_compact_string();
  return "";
}

inline std::string field_text(const Field& field) {
  return member_text(field.member) + names_text(field.attrs.name()) +
         default_text(field.attrs.default_()) + (field.attrs.transparent() ? " transparent" : "");
}

// `Ident ser/de [aliases] <tag> <identifier> <default> <Style>; field; ...`
// for a struct, `...; Variant(Style) ser/de [aliases] {field; field}; ...`
// for an enum. Defaults, tagging and identifier kinds only when not the
// plain ones.
inline std::string describe(const Container& cont) {
  std::string out = cont.ident.tree.to_string() + names_text(cont.attrs.name());
  const attr::TagType& tag = cont.attrs.tag();
  switch (tag.kind()) {
    case attr::TagType::Kind::External:
      break;
    case attr::TagType::Kind::Internal:
      out += " internal(" + tag.tag() + ")";
      break;
    case attr::TagType::Kind::Adjacent:
      out += " adjacent(" + tag.tag() + "," + tag.content() + ")";
      break;
    case attr::TagType::Kind::Untagged:
      out += " untagged";
      break;
  }
  if (cont.attrs.identifier() == attr::Identifier::Field) out += " field_identifier";
  if (cont.attrs.identifier() == attr::Identifier::Variant) out += " variant_identifier";
  out += default_text(cont.attrs.default_());
  if (const Data::Struct* s = cont.data.as_struct()) {
    out += " ";
    out += style_name(s->style);
    for (const Field& field : s->fields) out += "; " + field_text(field);
    return out;
  }
  for (const Variant& variant : cont.data.as_enum()->variants) {
    out += "; " + variant.ident.tree.to_string() + "(" + style_name(variant.style) + ")" +
           names_text(variant.attrs.name());
    if (variant.fields.empty()) continue;
    out += " {";
    for (size_t i = 0; i < variant.fields.size(); ++i)
      out += (i ? "; " : "") + field_text(variant.fields[i]);
    out += "}";
  }
  return out;
}

}  // namespace korvo::internals::model_testing
