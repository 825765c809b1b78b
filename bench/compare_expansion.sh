#!/usr/bin/env bash
# Builds the whole-derive cases at two revisions, each against the core that
# revision's build script compiles, and runs them in turn, round after round,
# printing the median times and new/old. Both trees run the newer revision's
# bench/derive_bench.cpp, so they time the same cases. Alternating rounds
# spread the load of a shared machine over both. Times on a loaded machine
# are noisy, so each case's instructions inside the entries are also counted
# under callgrind, which repeats exactly.
# Usage: bench/compare_expansion.sh OLD_REV NEW_REV [ROUNDS]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OLD_REV NEW_REV [ROUNDS]" >&2; exit 2; }
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
old=$(git -C "$root" rev-parse --verify "$1^{commit}")
new=$(git -C "$root" rev-parse --verify "$2^{commit}")
rounds=${3:-5}
jobs=${JOBS:-8}
work=$(mktemp -d)
cleanup() {
  for tree in old new; do
    [ -d "$work/$tree" ] && git -C "$root" worktree remove --force "$work/$tree"
  done
  rm -rf "$work"
}
trap cleanup EXIT

build() {  # name rev
  local tree=$work/$1
  git -C "$root" worktree add -q --detach "$tree" "$2"
  git -C "$root" show "$new:bench/derive_bench.cpp" > "$tree/bench/derive_bench.cpp"
  # The core as users get it: the archive the crate's build script makes,
  # with its flags and chunks, linked into the derive cases.
  (cd "$tree" && CARGO_TARGET_DIR="$tree/target" CXX=g++ cargo build -q --offline -j "$jobs") \
    > "$work/$1.build.log" 2>&1 || { cat "$work/$1.build.log" >&2; exit 1; }
  local core
  core=$(find "$tree/target/debug/build" -name libkorvo_core.a | head -n 1)
  mkdir -p "$tree/build"
  g++ -std=c++20 -O2 -DNDEBUG -I"$tree" -c "$tree/bench/derive_bench.cpp" \
    -o "$tree/build/derive_bench.o"
  # Linked as the crate links it: the archive whole and first, so that the
  # entries run the core's own copies of the inline code it shares with the
  # benchmark, not the benchmark's.
  g++ -Wl,--whole-archive "$core" -Wl,--no-whole-archive "$tree/build/derive_bench.o" \
    -lbenchmark_main -lbenchmark -lpthread -o "$tree/build/korvo_bench"
}

build old "$old"
build new "$new"
for round in $(seq 1 "$rounds"); do
  echo "round $round of $rounds" >&2
  for tree in old new; do
    "$work/$tree/build/korvo_bench" --benchmark_filter='^BM_Derive' --benchmark_repetitions=2 \
      --benchmark_out="$work/$tree.$round.json" --benchmark_out_format=json > /dev/null 2>&1
  done
done

# A case calls its entry once in setup and, with no minimum time, once timed.
instructions() {  # tree case
  local out=$work/$1.cg
  valgrind --tool=callgrind --toggle-collect='korvo_derive_*' --callgrind-out-file="$out" \
    "$work/$1/build/korvo_bench" --benchmark_filter="^$2\$" --benchmark_min_time=0 \
    > /dev/null 2>&1
  echo $(($(sed -n 's/^summary: //p' "$out") / 2))
}
echo "counting instructions" >&2
"$work/new/build/korvo_bench" --benchmark_list_tests=true --benchmark_filter='^BM_Derive' |
  while read -r case; do
    printf '%s\t%s\t%s\n' "$case" "$(instructions old "$case")" "$(instructions new "$case")"
  done > "$work/instructions.tsv"

python3 - "$work" "$rounds" "${old:0:10}" "${new:0:10}" <<'PY'
import json, statistics, sys

work, rounds = sys.argv[1], int(sys.argv[2])

def samples(tree):
    out = {}
    for r in range(1, rounds + 1):
        for b in json.load(open(f"{work}/{tree}.{r}.json"))["benchmarks"]:
            if b.get("run_type") == "iteration":
                out.setdefault(b["run_name"], []).append(b["cpu_time"])
                unit = b["time_unit"]
    return out, unit

def spread(xs):
    q = statistics.quantiles(xs, n=4)
    return 100 * (q[2] - q[0]) / 2 / statistics.median(xs)

(old, unit), (new, _) = samples("old"), samples("new")
print(f"median CPU time per call ({unit}) over {rounds} rounds; old {sys.argv[3]}, new {sys.argv[4]}")
print(f"{'case':28} {'old':>10} {'+-%':>5} {'new':>10} {'+-%':>5} {'new/old':>8}")
for name, xs in old.items():
    ys = new[name]
    m_old, m_new = statistics.median(xs), statistics.median(ys)
    print(f"{name:28} {m_old:10.1f} {spread(xs):5.1f} {m_new:10.1f} {spread(ys):5.1f} {m_new / m_old:8.3f}")
print("+-% is half the interquartile range over the median")
print()
print(f"{'case':28} {'old Ir':>12} {'new Ir':>12} {'new/old':>8}   (instructions per call)")
for line in open(f"{work}/instructions.tsv"):
    name, ir_old, ir_new = line.split()
    print(f"{name:28} {int(ir_old):12} {int(ir_new):12} {int(ir_new) / int(ir_old):8.3f}")
PY
