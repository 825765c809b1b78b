// Whole derive calls through the C ABI, fed the bytes the shim would send.
// Kept apart from the other benchmarks so it can be dropped into an older
// tree to compare revisions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/lexer.h"
#include "src/abi.h"
#include "src/codec.h"

namespace {

using Entry = int32_t (*)(const uint8_t*, size_t, uint32_t, korvo_buffer*);

// Field types and attributes cycled through, so a wide struct looks like
// one a user would write.
struct FieldKind {
  const char* type;  // the field's type
  const char* attr;  // attribute lines before it; `{n}` stands for the field's number
};

const FieldKind kKinds[] = {
    {"u64", ""},
    {"String", "    /// A note for readers.\n"},
    {"Option<String>", "    #[korvo(default, skip_serializing_if = \"Option::is_none\")]\n"},
    {"Vec<u32>", ""},
    {"bool", "    #[korvo(rename = \"on_{n}\")]\n"},
    {"f64", ""},
    {"(u8, i16)", "    #[korvo(default)]\n"},
    {"std::collections::BTreeMap<String, u32>", ""},
};

std::string wide_struct(int64_t fields) {
  std::string s = "#[korvo(rename_all = \"camelCase\", deny_unknown_fields)]\npub struct Wide {\n";
  for (int64_t i = 0; i < fields; ++i) {
    const FieldKind& k = kKinds[i % std::size(kKinds)];
    std::string attr = k.attr;
    if (size_t at = attr.find("{n}"); at != std::string::npos)
      attr.replace(at, 3, std::to_string(i));
    s += attr + "    pub field_" + std::to_string(i) + ": " + k.type + ",\n";
  }
  return s + "}\n";
}

// The bytes and span count the shim hands the core for this item.
struct Encoded {
  std::string bytes;
  uint32_t spans = 0;
};

Encoded encode_source(const std::string& source) {
  korvo::SourceMap map;
  korvo::Result<korvo::TokenStream> tokens = korvo::lex(source, map);
  Encoded out;
  if (!tokens) return out;
  korvo::encode_tokens(*tokens, out.bytes);
  out.spans = static_cast<uint32_t>(map.size());
  return out;
}

// Empty when the call expanded cleanly, else why it did not.
std::string check(Entry entry, const Encoded& in) {
  korvo_buffer out{};
  int32_t status =
      entry(reinterpret_cast<const uint8_t*>(in.bytes.data()), in.bytes.size(), in.spans, &out);
  std::string_view answer(reinterpret_cast<const char*>(out.data), out.data ? out.len : 0);
  std::string why;
  if (status != KORVO_STATUS_OK) why = "entry panicked: " + std::string(answer);
  if (why.empty() && answer.find("compile_error") != std::string_view::npos) {
    why = "expansion reported a compile error";
  }
  if (why.empty() && answer.empty()) why = "expansion is empty";
  korvo_buffer_free(out);
  return why;
}

// What one `#[derive(Serialize, Deserialize)]` costs: both calls in turn.
int32_t derive_both(const uint8_t* input, size_t len, uint32_t spans, korvo_buffer* out) {
  korvo_buffer first{};
  int32_t status = korvo_derive_serialize(input, len, spans, &first);
  korvo_buffer_free(first);
  if (status != KORVO_STATUS_OK) return status;
  return korvo_derive_deserialize(input, len, spans, out);
}

// Calls the entry once before timing; bench/compare_expansion.sh counts on it.
void BM_Derive(benchmark::State& state, Entry entry) {
  Encoded in = encode_source(wide_struct(state.range(0)));
  if (in.bytes.empty()) return state.SkipWithError("source does not lex");
  if (std::string why = check(entry, in); !why.empty()) return state.SkipWithError(why.c_str());
  size_t out_bytes = 0;
  for (auto _ : state) {
    korvo_buffer out{};
    entry(reinterpret_cast<const uint8_t*>(in.bytes.data()), in.bytes.size(), in.spans, &out);
    out_bytes += out.len;
    benchmark::DoNotOptimize(out.data);
    korvo_buffer_free(out);
  }
  state.counters["in_bytes"] = double(in.bytes.size());
  state.counters["out_bytes/s"] =
      benchmark::Counter(double(out_bytes), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Derive, serialize, korvo_derive_serialize)
    ->Arg(8)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Derive, deserialize, korvo_derive_deserialize)
    ->Arg(8)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Derive, both, derive_both)->Arg(8)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
