#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and scenario tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for a
# short bounded time over its seed corpus, and each benchmark once.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${KELVARY_FUZZ_SECONDS:-20}

bash scripts/setup.sh

echo "== tests (ASan + UBSan)"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVARY_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/test --output-on-failure -j "$jobs" | tee build/test/ctest.log
summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' build/test/ctest.log | tail -n 1)
total=$(echo "$summary" | sed -E 's/.*out of ([0-9]+).*/\1/')
failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')

echo "== fuzz targets (${fuzz_seconds} s each)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKELVARY_FUZZ=ON -DKELVARY_TESTS=OFF >/dev/null
cmake --build build/fuzz -j "$jobs"
for target in build/fuzz/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  # New inputs go to the scratch folder first; the committed seeds stay as they are.
  "$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$work" "fuzz/corpus/$name" 2>"build/fuzz/$name.log" \
    || { tail -n 60 "build/fuzz/$name.log"; echo "fuzz target $name failed"; exit 1; }
  echo "$name: $(grep -o 'Done [0-9]* runs' "build/fuzz/$name.log" | tail -n 1)"
  rm -rf "$work"
done

echo "== benchmarks"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARY_BENCH=ON -DKELVARY_TESTS=OFF >/dev/null
cmake --build build/bench -j "$jobs"
# A benchmark that misses its limit exits with 1. A busy machine can spoil
# one measurement, so a miss counts only when three runs in a row miss.
for bench in build/bench/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  for attempt in 1 2 3; do
    if "$bench" --benchmark_min_time=0.1; then break; fi
    [ "$attempt" -lt 3 ] || { echo "benchmark $(basename "$bench") missed its limit three times"; exit 1; }
    echo "benchmark $(basename "$bench") missed its limit; measuring again"
  done
done

echo "== summary"
echo "tests: $((total - failed)) passed, $failed failed"
