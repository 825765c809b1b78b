// Printers of the item layer: each node gives back the tokens it was read
// from, in source order.

#include "platform/syntax.h"

namespace korvo {

// Turns parsed item nodes back into tokens: each print overload walks its node's members in source
// order, hands leaf tokens to the shared Printer and calls the overloads of its children. Optional
// tokens appear only when the node holds them. Contents printed between open and close of the same
// SyntaxGroup land inside that group, so the two calls must stay paired. The emit_tokens overloads
// give each call its own Printer and finish it.
void print(Printer& p, const AttributeSyntax& x) {
  p.token(x.pound);
  if (x.bang) p.token(*x.bang);
  p.open(x.bracket);
  print(p, x.path);
  if (const AttributeSyntax::List* list = x.list()) {
    p.token(list->group);
  } else if (const AttributeSyntax::NameValue* nv = x.name_value()) {
    p.token(nv->eq);
    print(p, *nv->value);
  }
  p.close(x.bracket);
}

void print(Printer& p, const VisibilitySyntax& x) {
  p.tokens(x.tokens);
}

void print(Printer& p, const FieldSyntax& x) {
  for (const AttributeSyntax& a : x.attrs) print(p, a);
  print(p, x.vis);
  // Tuple fields hold neither token, so `pub u8` is just a visibility and a type.
  if (x.ident) p.token(*x.ident);
  if (x.colon) p.token(*x.colon);
  print(p, x.ty);
}

void print(Printer& p, const FieldListSyntax& x) {
  // The group still holds its default brace here, so opening it would add `{}` to a unit struct or
  // variant.
  if (x.is_unit()) return;
  p.open(x.group);
  print(p, x.fields);
  p.close(x.group);
}

void print(Printer& p, const VariantSyntax& x) {
  for (const AttributeSyntax& a : x.attrs) print(p, a);
  p.token(x.ident);
  print(p, x.fields);
  if (x.discriminant) {
    p.token(x.discriminant->eq);
    print(p, x.discriminant->expr);
  }
}

void print(Printer& p, const ItemSyntax& x) {
  for (const AttributeSyntax& a : x.attrs) print(p, a);
  print(p, x.vis);
  p.token(x.keyword);
  p.token(x.ident);
  // Prints only `<params>`; the where clause is placed below, by form.
  print(p, x.generics);
  const Optional<WhereSyntax>& where = x.generics.where_clause;
  if (const ItemSyntax::Struct* s = get_if<ItemSyntax::Struct>(&x.data)) {
    // A tuple struct's where clause follows its fields.
    if (s->fields.is_unnamed()) {
      // `struct P<T>(T) where T: Copy;` prints fields, clause, semicolon; with named fields the
      // clause comes before the brace.
      print(p, s->fields);
      if (where) print(p, *where);
    } else {
      if (where) print(p, *where);
      print(p, s->fields);
    }
    if (s->semi) p.token(*s->semi);
  } else if (const ItemSyntax::Enum* e = get_if<ItemSyntax::Enum>(&x.data)) {
    if (where) print(p, *where);
    p.open(e->brace);
    print(p, e->variants);
    p.close(e->brace);
  } else {
    if (where) print(p, *where);
    // With Struct and Enum ruled out, only Union remains; a new alternative needs its own branch
    // above.
    print(p, get<ItemSyntax::Union>(x.data).fields);
  }
}

void print(Printer& p, const StringLiteralSyntax& x) {
  p.token(x.token);
}

void emit_tokens(TokenStream& out, const AttributeSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const VisibilitySyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const FieldSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const FieldListSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const VariantSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const ItemSyntax& x) {
  emit_via_printer(out, x);
}
void emit_tokens(TokenStream& out, const StringLiteralSyntax& x) {
  emit_via_printer(out, x);
}

}  // namespace korvo
