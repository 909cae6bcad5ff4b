#!/usr/bin/env bash
# Runs every fuzz target for the given seconds, seeded with its corpus folder.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1; seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
# Leaks of the system's libraries that the readers call are not findings here.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0}
shopt -s nullglob
targets=("$build"/tests/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then echo "fuzz: no targets built"; exit 0; fi
for t in "${targets[@]}"; do
    [ -x "$t" ] || continue
    name=$(basename "$t")
    corpus="$build/corpus/$name"; mkdir -p "$corpus"
    seeds="$root/tests/fuzz/seeds/${name#fuzz_}"
    echo "fuzz: $name for ${seconds}s"
    args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    # libFuzzer's own limits bound one input; the outer one bounds the run (loading a grown
    # corpus included), so a target that stops answering fails instead of holding the suite.
    status=0
    timeout --kill-after=10 $((seconds * 2 + 120)) \
        "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
        -print_final_stats=0 "${args[@]}" 2>"$build/$name.log" || status=$?
    if [ "$status" -ne 0 ]; then
        tail -50 "$build/$name.log"
        if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then echo "fuzz: $name did not end in time"; fi
        echo "fuzz: $name FAILED"; exit 1
    fi
done
echo "fuzz: all targets clean"
