#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and scenario tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for a
# short bounded time over its seed corpus, and each benchmark once.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${KELVARY_FUZZ_SECONDS:-20}

bash scripts/setup.sh

# Everything below runs on a copy of the repository in a folder with nothing
# beside it, as a user's clone is: a build file or test that reads outside
# the repository (a folder next to a developer's checkout) fails here too.
# The copy keeps its build folders, so later runs build only what changed.
isolated=${KELVARY_ISOLATED_DIR:-${TMPDIR:-/tmp}/kelvary-isolated}/kelvary
mkdir -p "$isolated"
rsync -a --delete --exclude=/build/ --exclude=/.git/ ./ "$isolated/"
echo "== working on a copy in $isolated"
cd "$isolated"

# Each test program runs whole, its cases shuffled, so a case that leaves
# state behind for another fails. The order follows the commit (the same
# commit, the same order); KELVARY_TEST_SEED repeats another run's order.
commit=$(git -C "$OLDPWD" rev-parse HEAD 2>/dev/null || echo 1)
export GTEST_RANDOM_SEED=${KELVARY_TEST_SEED:-$(( 16#${commit:0:6} % 99999 + 1 ))}

# One build holds the tests and the fuzz targets: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, libFuzzer's coverage in every object, -O1 (as
# AddressSanitizer's and libFuzzer's documentation advises: several times
# the inputs a second), line tables only (all a sanitizer's report needs)
# and lld, so that a 2-core machine builds it all once.
# ThreadSanitizer needs a build of its own (KELVARY_TSAN, see ARCHITECTURE.md)
# and is not run here.
# A kept build folder configured another way (another compiler, other
# options: an older script's) cannot be switched over by CMake, so it is
# started again from nothing; the options it was made with are kept beside it.
configure() {
  local dir=$1 stamp
  shift
  stamp="$*"
  if [ -d "$dir" ] && [ "$(cat "$dir/kelvary-configure-options" 2>/dev/null)" != "$stamp" ]; then
    echo "== $dir was configured another way; building it afresh"
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  # This CMake's moc step does not notice a new header with Q_OBJECT in a
  # kept folder; without its stamp it scans again and rewrites only what
  # changed.
  find "$dir" -path '*_autogen/timestamp' -delete
  printf '%s' "$stamp" >"$dir/kelvary-configure-options"
}

echo "== tests (ASan + UBSan), shuffled with seed $GTEST_RANDOM_SEED"
configure build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DKELVARY_SANITIZE=ON -DKELVARY_FUZZ=ON "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
cmake --build build/test -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/test --output-on-failure -j "$jobs" | tee build/test/ctest.log
summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' build/test/ctest.log | tail -n 1)
total=$(echo "$summary" | sed -E 's/.*out of ([0-9]+).*/\1/')
failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')

# libFuzzer's own seed otherwise comes from the clock, and whether a run
# meets a failing input would be luck that no later run repeats. The seed
# follows the commit, as the test order does; KELVARY_FUZZ_SEED makes
# another run's inputs again in the same order, as far as this run's time
# lets it go (each target takes one path for an input, fuzz/FuzzCheck.h;
# a test of the build runs one twice to show it). Every input a target ever
# failed on is in its corpus, which each run goes through first.
fuzz_seed=${KELVARY_FUZZ_SEED:-$GTEST_RANDOM_SEED}
echo "== fuzz targets (${fuzz_seconds} s each), seed $fuzz_seed"
# One target: its time over its seeds, new inputs into a scratch folder so
# the committed seeds stay as they are. Nothing else writes there, so the
# folder is not read again each second (-reload=0), which would take in
# inputs at a moment the clock decides.
fuzz_one() {
  local target=$1 name work
  name=$(basename "$target")
  work=$(mktemp -d)
  if ! "$target" -seed="$fuzz_seed" -max_total_time="$fuzz_seconds" -reload=0 -print_final_stats=0 "$work" "fuzz/corpus/$name" \
      2>"build/test/$name.log"; then
    tail -n 60 "build/test/$name.log"
    echo "fuzz target $name failed (seed $fuzz_seed; KELVARY_FUZZ_SEED=$fuzz_seed repeats it)"
    return 1
  fi
  echo "$name: $(grep -o 'Done [0-9]* runs' "build/test/$name.log" | tail -n 1)"
  rm -rf "$work"
}
# As many targets at a time as there are cores.
fuzz_failed=0
running=()
for target in build/test/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  fuzz_one "$target" &
  running+=($!)
  if [ ${#running[@]} -ge "$jobs" ]; then
    wait "${running[0]}" || fuzz_failed=1
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do wait "$pid" || fuzz_failed=1; done
[ "$fuzz_failed" -eq 0 ] || exit 1

echo "== benchmarks"
# clang with the precompiled headers here too: half the build time of GCC.
configure build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DKELVARY_BENCH=ON -DKELVARY_TESTS=OFF
cmake --build build/bench -j "$jobs" --target benchmarks
# A benchmark that misses its limit, or cannot measure (the program not
# built or not quitting), exits with 1 after printing what it measured.
# Each limit compares like with like within its own run: the program's work
# against the plainest work of the same kind measured just before it in the
# same process (printed beside it), since a busy machine stretches CPU time
# too, but both alike; or a count; or an absolute limit, printed beside its
# figure, whose headroom measured idle and beside stress-ng is stated where
# it is set. So one run decides, idle or beside other work; every benchmark
# runs, whatever another one did.
missed=()
for bench in build/bench/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  started=$SECONDS
  "$bench" --benchmark_min_time=0.1 || missed+=("$(basename "$bench")")
  echo "== $(basename "$bench"): $((SECONDS - started)) s"
done
if [ "${#missed[@]}" -gt 0 ]; then
  echo "benchmarks that missed their limits: ${missed[*]}"
  exit 1
fi

echo "== summary"
echo "test programs: $((total - failed)) passed, $failed failed"
