#!/usr/bin/env bash
# Installs the Debian packages Kelvary needs. Safe to run again: apt-get
# skips what is there.
#   bash scripts/setup.sh        building, testing, benchmarking and fuzzing
#   bash scripts/setup.sh run    only building and running the program
set -euo pipefail

# Building and running the program.
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n libqcustomplot-dev
  libftdi1-dev libusb-1.0-0-dev libasound2-dev
)
# The tests, the benchmarks and the fuzz targets on top; valgrind counts
# the instructions the benchmarks limit (its headers come with it); xvfb-run
# shows the windows on a virtual screen for a look at them.
test_packages=(
  clang libclang-rt-14-dev libfuzzer-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev rsync lld valgrind
  xvfb xauth
)

case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
