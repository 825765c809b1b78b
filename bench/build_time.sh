#!/usr/bin/env bash
# Times `cargo check` of a generated crate of N structs of 8 fields, with and
# without the derives, so the cost of the derives per item can be read off.
# Usage: bench/build_time.sh [N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

korvo_dep=""
[ -d "$root/tests/runtime/korvo" ] && korvo_dep="korvo = { path = \"$root/tests/runtime/korvo\" }"

make_crate() {  # dir derive-line
  mkdir -p "$1/src"
  cat > "$1/Cargo.toml" <<TOML
[package]
name = "$(basename "$1")"
version = "0.1.0"
edition = "2021"
publish = false

[dependencies]
korvo_derive = { path = "$root" }
$korvo_dep

[workspace]
TOML
  {
    echo '#![allow(dead_code)]'
    echo '#[allow(unused_imports)] use korvo_derive::{Deserialize, Serialize};'
    for i in $(seq 1 "$n"); do
      echo "$2"
      echo "pub struct S$i { a: u8, b: u16, c: u32, d: u64, e: String, f: Vec<u8>, g: Option<i32>, h: bool }"
    done
  } > "$1/src/lib.rs"
}

make_crate "$work/with_derives" '#[derive(Serialize, Deserialize)]'
make_crate "$work/without_derives" ''
for c in without_derives with_derives; do
  (cd "$work/$c" && CARGO_TARGET_DIR="$work/target" cargo check -q 2>/dev/null || true)
  touch "$work/$c/src/lib.rs"
  start=$(date +%s.%N)
  (cd "$work/$c" && CARGO_TARGET_DIR="$work/target" cargo check -q)
  end=$(date +%s.%N)
  echo "$c: $(echo "$end - $start" | bc) s for $n items"
done
