/*
 * Walks a compiled template's op array at run time and turns it into tokens. A group recurses into
 * its own range of ops, and a repetition runs its range once per element, handing the element's
 * index down to each interpolation. The walk reads one shared Expansion and never changes it,
 * though an interpolation may move an argument's value out. The functions at the end build single
 * tokens from plain values, independently of that walk.
 */
#include "platform/template.h"

#include <string>

#include "platform/internal_error.h"
#include "platform/literal.h"

namespace korvo {

namespace template_detail {

// Only reached in constant evaluation, where it stops the build; defined so
// that nothing fails to link.
void template_error(const char* why) {
  internal_error(why);
}

namespace {

// Can't clash with a real index: op positions fit in 16 bits. repeat also uses it for "no list
// found yet".
constexpr size_t kNoIteration = ~size_t{0};

Delimiter delimiter_of(char open) {
  switch (open) {
    case '(':
      return Delimiter::Parenthesis;
    case '[':
      return Delimiter::Bracket;
    default:
      return Delimiter::Brace;
  }
}

class Expander {
 public:
  explicit Expander(const Expansion& x) : x_(x) {}

  // Expands ops [i, end), a balanced range, into `out`. `iteration` is the
  // element the lists stand at, inside a repetition. Recursion follows group
  // nesting, which the template compiler bounds by kMaxDepth.
  void run(TokenStream& out, size_t i, size_t end, size_t iteration) const {
    while (i < end) {
      const Op& op = x_.ops[i];
      switch (op.code) {
        case OpCode::Ident:
          out.push(TokenTree::ident(slice(op), x_.span));
          break;
        case OpCode::RawIdent:
          out.push(TokenTree::ident(slice(op), x_.span, true));
          break;
        case OpCode::Punct:
          out.push(TokenTree::punct(op.ch, op.spacing, x_.span));
          break;
        case OpCode::Literal:
          out.push(TokenTree::literal(slice(op), x_.span));
          break;
        case OpCode::Open: {
          TokenStream inner;
          inner.reserve(op.len);
          // For `f(#x)` the ops are Ident, Open, Interp, Close, so Open at 1 has pos 3: the
          // recursion covers only op 2, then `i` lands on Close and the increment below steps past
          // it.
          run(inner, i + 1, op.pos, iteration);
          out.push(TokenTree::group(delimiter_of(op.ch), std::move(inner), x_.span));
          i = op.pos;
          break;
        }
        case OpCode::Interp:
          interpolate(out, op.pos, iteration);
          break;
        case OpCode::Repeat:
          repeat(out, i, op);
          i = op.pos;
          break;
        case OpCode::Close:
        case OpCode::EndRepeat:
          // Ranges are balanced, so their ends are never reached here.
          break;
      }
      ++i;
    }
  }

 private:
  std::string_view slice(const Op& op) const { return {x_.text + op.pos, op.len}; }

  void interpolate(TokenStream& out, size_t name, size_t iteration) const {
    const ArgRef& arg = x_.args[x_.arg_of_name[name]];
    // bind_names leaves move_name true only for an owned, non-list argument used once outside
    // repetitions, so emit_moved is non-null here and no later op reads the moved value.
    if (iteration == kNoIteration && x_.move_name[name]) {
      arg.emit_moved(out, arg.value);
    } else {
      // A list is only interpolated inside a repetition, so `iteration` is
      // an index here; a single value ignores it.
      arg.emit(out, arg.value, iteration);
    }
  }

  void repeat(TokenStream& out, size_t begin, const Op& op) const {
    size_t count = 0;
    size_t first = kNoIteration;
    // The scan is flat, so it also sees lists inside groups of the body. Nested repetitions don't
    // compile, so each Interp found belongs to this one. Lengths are compared before this
    // repetition pushes anything.
    for (size_t j = begin + 1; j < op.pos; ++j) {
      if (x_.ops[j].code != OpCode::Interp) continue;
      const ArgRef& arg = x_.args[x_.arg_of_name[x_.ops[j].pos]];
      if (!arg.list) continue;
      if (first == kNoIteration) {
        first = j;
        count = arg.size;
      } else if (arg.size != count) {
        length_mismatch(first, j);
      }
    }
    // Three elements with `,` give two separators, before k = 1 and k = 2. Empty lists give no
    // tokens at all.
    for (size_t k = 0; k < count; ++k) {
      if (k > 0 && op.ch != 0) out.push(TokenTree::punct(op.ch, Spacing::Alone, x_.span));
      run(out, begin + 1, op.pos, k);
    }
  }

  [[noreturn]] void length_mismatch(size_t first, size_t second) const {
    auto describe = [&](size_t j) {
      const NameRef& name = x_.names[x_.ops[j].pos];
      const ArgRef& arg = x_.args[x_.arg_of_name[x_.ops[j].pos]];
      return "`#" + std::string(x_.text + name.pos, name.len) + "` has " + std::to_string(arg.size);
    };
    internal_error("lists of different lengths in one template repetition: " + describe(first) +
                   ", " + describe(second));
  }

  const Expansion& x_;
};

}  // namespace

// Appends as it goes, so if an expansion throws, `out` keeps the tokens pushed before that.
void expand_into(TokenStream& out, const Expansion& x) {
  Expander(x).run(out, 0, x.num_ops, kNoIteration);
}

TokenStream expand(const Expansion& x) {
  TokenStream out;
  out.reserve(x.top_trees);
  expand_into(out, x);
  return out;
}

}  // namespace template_detail

TokenTree make_ident(std::string_view text, Span span) {
  bool ok = !text.empty() && !template_detail::is_digit(text[0]);
  for (char c : text) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative and fail the
    // comparison.
    ok = ok && (template_detail::is_ident_char(c) || static_cast<unsigned char>(c) >= 0x80);
  }
  // `$crate` is let through by name, since `$` fails the character test. A raw spelling such as
  // `r#type` is rejected for its `#`.
  if (!ok && text != "$crate") {
    internal_error("not an identifier: `" + std::string(text) + "`");
  }
  return TokenTree::ident(text, span);
}

// No suffix is written, so Rust infers the literal's type from its context; the variants below fix
// it.
TokenTree int_literal(uint64_t value, Span span) {
  return TokenTree::literal(integer_literal_text(value), span);
}

TokenTree u32_literal(uint32_t value, Span span) {
  return TokenTree::literal(integer_literal_text(value, "u32"), span);
}

TokenTree u64_literal(uint64_t value, Span span) {
  return TokenTree::literal(integer_literal_text(value, "u64"), span);
}

TokenTree usize_literal(uint64_t value, Span span) {
  return TokenTree::literal(integer_literal_text(value, "usize"), span);
}

TokenTree string_literal(std::string_view value, Span span) {
  return TokenTree::literal(string_literal_text(value), span);
}

TokenTree byte_string_literal(std::string_view bytes, Span span) {
  return TokenTree::literal(byte_string_literal_text(bytes), span);
}

}  // namespace korvo
