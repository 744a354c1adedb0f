#!/usr/bin/env bash
# A fuzz seed repeats a run input for input: the target runs twice with the
# same seed and the same number of runs over two fresh copies of its seed
# corpus, and both runs must keep the same new inputs. The committed corpus
# is only read.
# usage: seed_repeats_run.sh TARGET CORPUS [SEED] [RUNS]
set -euo pipefail
target=$(realpath "$1")
corpus=$(realpath "$2")
seed=${3:-7}
runs=${4:-4000}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for run in 1 2; do
  mkdir -p "$scratch/new$run" "$scratch/seeds$run"
  cp -a "$corpus/." "$scratch/seeds$run/"
  # Crash inputs, should there be any, go to the scratch folder too. The
  # output folder is not read again each second (-reload=0): when that
  # happens follows the clock.
  (cd "$scratch" && "$target" -seed="$seed" -runs="$runs" -reload=0 -print_final_stats=0 \
    "new$run" "seeds$run" >"run$run.log" 2>&1) || {
    tail -n 40 "$scratch/run$run.log"
    echo "the fuzz target failed (seed $seed)"
    exit 1
  }
done

made1=$(ls "$scratch/new1" | wc -l)
made2=$(ls "$scratch/new2" | wc -l)
echo "seed $seed, $runs runs: $made1 and $made2 new inputs"
if ! diff -r "$scratch/new1" "$scratch/new2" >/dev/null; then
  diff <(ls "$scratch/new1") <(ls "$scratch/new2") | head -n 10
  echo "two runs with one seed kept different inputs: the seed does not repeat a run"
  exit 1
fi
if ! diff -r "$corpus" "$scratch/seeds1" >/dev/null; then
  echo "the run changed its copy of the seed corpus"
  exit 1
fi
[ "$made1" -gt 0 ] || { echo "the runs kept no new input: nothing was compared"; exit 1; }
echo "both runs kept the same inputs"
