#include "src/internals/name.h"

#include "platform/contents.h"
#include "platform/internal_error.h"
#include "platform/literal.h"
#include "platform/syntax.h"

namespace korvo::internals {

Name Name::from(const TokenTree& ident) {
  if (!ident.is_ident())
    internal_error("internal error: a name from a token that is no identifier");
  return Name{ident.text(), ident.span()};
}

Name Name::from(const SyntaxToken& ident) {
  return from(ident.tree);
}

Name Name::from(const StringLiteralSyntax& literal) {
  return Name{string_value(literal), literal.span()};
}

void emit_tokens(TokenStream& out, const Name& name) {
  out.push(TokenTree::literal(string_literal_text(name.value), name.span));
}

TokenTree unraw(const TokenTree& ident) {
  if (!ident.is_ident()) internal_error("internal error: unraw of a token that is no identifier");
  // The token keeps its text without `r#`; dropping the flag is all it takes.
  return TokenTree::ident(ident.text(), ident.span(), /*raw=*/false);
}

// A fresh identifier: invisible-group marks of the original stay behind.
SyntaxToken unraw(const SyntaxToken& ident) {
  return SyntaxToken(unraw(ident.tree));
}

MultiName MultiName::from_attrs(Name source, Optional<Name> serialize, Optional<Name> deserialize,
                                Vec<Name> aliases) {
  std::set<Name> alias_set;
  for (Name& alias : aliases) alias_set.insert(std::move(alias));
  const bool serialize_given = serialize.has_value();
  const bool deserialize_given = deserialize.has_value();
  Name serialize_name = serialize_given ? std::move(*serialize) : source;
  Name deserialize_name = deserialize_given ? std::move(*deserialize) : std::move(source);
  return MultiName(std::move(serialize_name), serialize_given, std::move(deserialize_name),
                   deserialize_given, std::move(alias_set));
}

}  // namespace korvo::internals
