// Lexing, parsing and printing derive inputs: the work every derive call
// does before any expansion.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/lexer.h"
#include "platform/syntax.h"

namespace korvo {
namespace {

// Items as users write them: a few attributes, generics, common field types.
const char* const kItems[] = {
    R"(#[derive(Serialize, Deserialize)]
#[korvo(rename_all = "camelCase", deny_unknown_fields)]
pub struct Order<'a, T: Clone + 'a> where T: Default {
    /// The order's id.
    pub order_id: u64,
    #[korvo(default, skip_serializing_if = "Option::is_none")]
    pub note: Option<String>,
    #[korvo(borrow)]
    pub label: &'a str,
    pub lines: Vec<(String, u32)>,
    pub totals: std::collections::BTreeMap<String, [u8; 4]>,
    pub extra: T,
    pub flags: u8,
    pub when: Option<Box<dyn Fn(&str) -> u8 + Send + 'static>>,
})",
    R"(#[korvo(tag = "kind", content = "data")]
pub enum Event<T> {
    Placed { order: u64, at: String },
    Cancelled(u64),
    #[korvo(rename = "moved")]
    Moved(u32, u32, <T as Iterator>::Item),
    #[korvo(other)]
    Unknown,
})",
    R"(pub struct Point3(pub f64, pub f64, pub f64);)",
    R"(#[korvo(transparent)] struct Wrapper<const N: usize = 4>([u8; N]);)",
};

// One item as the parser receives it, with its token count taken ahead of time so that the timed
// loop adds a stored number instead of walking the tree.
struct Input {
  TokenStream tokens;
  size_t token_count = 0;
};

// A group counts as one token plus everything inside it at any depth, so `(a, b)` gives 1 + 3 = 4.
size_t count_tokens(const TokenStream& s) {
  size_t n = 0;
  for (const TokenTree& t : s) n += 1 + (t.is_group() ? count_tokens(t.stream()) : 0);
  return n;
}

// A text that fails to lex is left out, so the result can be shorter than kItems; BM_ParsePrint
// scales its item rate by inputs.size() for that reason.
std::vector<Input> corpus() {
  std::vector<Input> out;
  for (const char* text : kItems) {
    SourceMap map;
    Result<TokenStream> tokens = lex(text, map);
    if (!tokens) continue;
    // Strip the `#[derive(...)]`, which the compiler does not hand over.
    TokenStream item;
    size_t i = 0;
    // The size test guards both indexes. Order is the one text that opens with a derive; Event and
    // Wrapper also start with `#[`, but the first identifier inside is `korvo`, so i stays 0 and
    // their attribute is kept.
    if (tokens->size() > 2 && (*tokens)[0].is_punct('#') && (*tokens)[1].stream().size() > 0 &&
        (*tokens)[1].stream()[0].is_ident("derive")) {
      i = 2;
    }
    for (; i < tokens->size(); ++i) item.push((*tokens)[i]);
    // Counted after the stripping. For Order that leaves out 7 tokens: `#`, the bracket group,
    // `derive`, the parenthesis group and the three tokens in it. BM_Lex does count them.
    Input in{item, count_tokens(item)};
    out.push_back(std::move(in));
  }
  return out;
}

void BM_Lex(benchmark::State& state) {
  size_t tokens = 0;
  for (auto _ : state) {
    for (const char* text : kItems) {
      SourceMap map;
      Result<TokenStream> r = lex(text, map);
      benchmark::DoNotOptimize(r);
      // This walk runs inside the timed loop, so its cost is part of the lexing figure.
      tokens += r ? count_tokens(*r) : 0;
    }
  }
  state.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
  state.counters["items/s"] = benchmark::Counter(double(state.iterations() * std::size(kItems)),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lex);

void BM_ParsePrint(benchmark::State& state) {
  // Lexing and stripping finish before the loop starts and are not timed.
  std::vector<Input> inputs = corpus();
  size_t tokens = 0;
  for (auto _ : state) {
    for (const Input& in : inputs) {
      Result<ItemSyntax> item = parse_item(in.tokens);
      if (!item) state.SkipWithError("corpus item does not parse");
      TokenStream printed;
      emit_tokens(printed, *item);
      benchmark::DoNotOptimize(printed);
      tokens += in.token_count;
    }
  }
  state.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
  state.counters["items/s"] =
      benchmark::Counter(double(state.iterations() * inputs.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParsePrint);

}  // namespace
}  // namespace korvo

BENCHMARK_MAIN();
