#!/usr/bin/env bash
# Clean `cargo build` of one consumer crate deriving both traits on a struct,
# with korvo_derive against a skeleton derive on syn + quote + proc-macro2
# that only parses the item and emits an empty impl. The skeleton's crates
# are Debian's packaged sources, read offline; they serve this comparison
# only. Builds alternate korvo, skeleton, korvo, ... with a fresh target dir
# each time, at 4 jobs on 4 cores and 8 jobs on 8 cores.
# Usage: bench/clean_build.sh [N]   (N builds of each per configuration)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-3}
registry=/usr/share/cargo/registry
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing may serve a build from a cache.
unset RUSTC_WRAPPER CARGO_BUILD_RUSTC_WRAPPER CARGO_TARGET_DIR CXXFLAGS

packages=(librust-syn-dev librust-quote-dev librust-proc-macro2-dev)
installed=$(dpkg-query -W -f='${db:Status-Status}\n' "${packages[@]}" 2>/dev/null |
  grep -c '^installed$' || true)
if [ "$installed" -ne "${#packages[@]}" ]; then
  as_root=$([ "$(id -u)" -eq 0 ] || echo sudo)
  $as_root apt-get install -y -q "${packages[@]}" > /dev/null
fi

mkdir -p "$work/.cargo"
cat > "$work/.cargo/config.toml" <<TOML
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "$registry"
TOML

mkdir -p "$work/skeleton_derive/src"
cat > "$work/skeleton_derive/Cargo.toml" <<'TOML'
[package]
name = "skeleton_derive"
version = "0.1.0"
edition = "2021"
publish = false

[lib]
proc-macro = true

[dependencies]
proc-macro2 = "1"
quote = "1"
syn = { version = "1", default-features = false, features = ["derive", "parsing", "printing", "proc-macro"] }
TOML
cat > "$work/skeleton_derive/src/lib.rs" <<'RS'
use proc_macro::TokenStream;
use quote::quote;
use syn::{parse_macro_input, DeriveInput};

fn empty_impl(input: TokenStream, name: &str) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    let ident = &input.ident;
    let trait_name = proc_macro2::Ident::new(name, proc_macro2::Span::call_site());
    let (impl_generics, ty_generics, where_clause) = input.generics.split_for_impl();
    quote! {
        const _: () = {
            trait #trait_name {}
            impl #impl_generics #trait_name for #ident #ty_generics #where_clause {}
        };
    }
    .into()
}

#[proc_macro_derive(Serialize, attributes(korvo))]
pub fn serialize(input: TokenStream) -> TokenStream {
    empty_impl(input, "Serialize")
}

#[proc_macro_derive(Deserialize, attributes(korvo))]
pub fn deserialize(input: TokenStream) -> TokenStream {
    empty_impl(input, "Deserialize")
}
RS

make_consumer() {  # name derive-crate dependency-line
  mkdir -p "$work/$1/src"
  cat > "$work/$1/Cargo.toml" <<TOML
[package]
name = "$1"
version = "0.1.0"
edition = "2021"
publish = false

[dependencies]
$3
korvo = { path = "$root/tests/runtime/korvo" }

[workspace]
TOML
  cat > "$work/$1/src/lib.rs" <<RS
use $2::{Deserialize, Serialize};

#[derive(Serialize, Deserialize)]
#[korvo(rename_all = "camelCase")]
pub struct Order {
    pub order_id: u64,
    pub customer: String,
    pub lines: Vec<(String, u32)>,
    #[korvo(default)]
    pub note: Option<String>,
    pub paid: bool,
}
RS
  # Resolve once, outside the timing.
  (cd "$work/$1" && cargo generate-lockfile --offline -q)
}

make_consumer korvo_consumer korvo_derive "korvo_derive = { path = \"$root\" }"
make_consumer skeleton_consumer skeleton_derive \
  "skeleton_derive = { path = \"$work/skeleton_derive\" }"

results=$work/results.tsv
clean_build() {  # jobs name
  local target=$work/target
  rm -rf "$target"
  (cd "$work/$2" && CARGO_TARGET_DIR=$target /usr/bin/time -f '%e %U %S' -o "$work/time" \
    taskset -c "0-$(($1 - 1))" cargo build --offline -q -j "$1")
  if [ "$2" = korvo_consumer ]; then
    # The core must have been compiled by this build, not found in a cache.
    local objects
    objects=$(find "$target"/debug/build/korvo_derive-*/out -name '*.o' | wc -l)
    [ "$objects" -gt 0 ] || { echo "no C++ objects compiled" >&2; exit 1; }
  fi
  read -r wall user sys < "$work/time"
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$wall" "$(echo "$user + $sys" | bc)" | tee -a "$results"
}

printf 'jobs\tcrate\twall_s\tcpu_s\n'
for jobs in 4 8; do
  for _ in $(seq 1 "$n"); do
    clean_build "$jobs" korvo_consumer
    clean_build "$jobs" skeleton_consumer
  done
done

python3 - "$results" <<'PY'
import statistics, sys
from collections import defaultdict

runs = defaultdict(lambda: ([], []))
for line in open(sys.argv[1]):
    jobs, crate, wall, cpu = line.split()
    runs[jobs, crate][0].append(float(wall))
    runs[jobs, crate][1].append(float(cpu))
print()
print(f"{'jobs':>4} {'crate':18} {'wall s':>8} {'cpu s':>8}   (medians)")
for (jobs, crate), (wall, cpu) in runs.items():
    print(f"{jobs:>4} {crate:18} {statistics.median(wall):8.2f} {statistics.median(cpu):8.2f}")
print()
for jobs in sorted({j for j, _ in runs}, key=int):
    k, s = runs[jobs, "korvo_consumer"], runs[jobs, "skeleton_consumer"]
    wall = statistics.median(k[0]) / statistics.median(s[0])
    cpu = statistics.median(k[1]) / statistics.median(s[1])
    print(f"-j{jobs}: korvo/skeleton wall {wall:.2f}x, cpu {cpu:.2f}x")
PY
