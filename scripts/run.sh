#!/usr/bin/env bash
# Sets up the machine, builds the release program and starts it: on the
# virtual test set, unless a ZEKT-124 is plugged in or --usb is given.
# Every other argument goes to the program (a protocol or COMTRADE file,
# --virtual-test-set=FILE for a test set with other relays than the sample's).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARY_TESTS=OFF
cmake --build build/release --target kelvary

use_usb=0
args=()
for arg in "$@"; do
  case "$arg" in
    --usb) use_usb=1 ;;
    --virtual-test-set|--virtual-test-set=*) use_usb=2; args+=("$arg") ;;
    *) args+=("$arg") ;;
  esac
done
# The USB product string of every plugged-in device is in sysfs.
if [ "$use_usb" -eq 0 ] && grep -qsx 'ZEKT-124' /sys/bus/usb/devices/*/product; then
  use_usb=1
fi

# Without a file of its own, the virtual test set carries the sample relays:
# an over-voltage relay on input 1 and an under-frequency relay on input 2.
if [ "$use_usb" -eq 0 ]; then
  args=(--virtual-test-set="$PWD/packaging/virtual-test-set.ini" "${args[@]}")
fi
exec build/release/src/app/kelvary "${args[@]}"
