#!/usr/bin/env bash
# Sets up the machine, builds the release program and starts it: on the
# virtual test set, unless a ZEKT-124 is plugged in or --usb is given.
# Every other argument goes to the program (a protocol or COMTRADE file,
# --virtual-test-set=FILE for a test set with other relays than the sample's);
# a relative file name is taken from the folder the script was called from.
# With KELVARY_RUN_DRY=1 the script only prints the command it would start.
set -euo pipefail

# Files are named from the caller's folder, before the script moves to the
# repository: the program would look for them there and open nothing.
caller_dir=$PWD
absolute() {
  case "$1" in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$caller_dir/$1" ;;
  esac
}

use_usb=0
args=()
missing=0
options_ended=0
for arg in "$@"; do
  if [ "$options_ended" -eq 0 ]; then
    case "$arg" in
      --) options_ended=1; args+=("$arg"); continue ;;
      --usb) use_usb=1; continue ;;
      --virtual-test-set) use_usb=2; args+=("$arg"); continue ;;
      # A file the program cannot read gets its own message from the program.
      --virtual-test-set=*) use_usb=2; args+=("--virtual-test-set=$(absolute "${arg#*=}")"); continue ;;
      -?*) args+=("$arg"); continue ;;
    esac
  fi
  # A file to open. The program passes over a file that is not there without
  # a word, so it is named here, before anything is built.
  file=$(absolute "$arg")
  if [ ! -f "$file" ]; then
    echo "run.sh: no such file: $arg" >&2
    missing=1
  fi
  args+=("$file")
done
if [ "$missing" -ne 0 ]; then
  exit 1
fi

cd "$(dirname "$0")/.."

bash scripts/setup.sh run
# Configured once; afterwards ninja runs CMake again itself when a
# CMakeLists.txt changes. build.ninja is written last, so a configuration
# that broke off is done again.
if [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARY_TESTS=OFF
fi
cmake --build build/release --target kelvary

# The USB product string of every plugged-in device is in sysfs.
if [ "$use_usb" -eq 0 ] && grep -qsx 'ZEKT-124' /sys/bus/usb/devices/*/product; then
  use_usb=1
fi

# Without a file of its own, the virtual test set carries the sample relays:
# an over-voltage relay on input 1 and an under-frequency relay on input 2.
if [ "$use_usb" -eq 0 ]; then
  args=(--virtual-test-set="$PWD/packaging/virtual-test-set.ini" "${args[@]}")
fi
if [ "${KELVARY_RUN_DRY:-0}" = 1 ]; then
  printf '%q ' build/release/src/program/kelvary "${args[@]}"
  echo
  exit 0
fi
exec build/release/src/program/kelvary "${args[@]}"
