#!/usr/bin/env bash
# Runs the Windows benchmark of QLAN.dll under wine against a kx4860-sim on
# loopback: QLAN_Send next to a bare Winsock round trip, medians and ratio.
#   bench-windows.sh [win64|win32] [ROUND TRIPS]
# Builds the preset first. 32-bit runs through qemu here and is slower.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

preset=${1:-win64}
shift || true
kx_bench_build "$preset" "usage: bench-windows.sh [win64|win32] [ROUND TRIPS]" qlan_win_bench QLAN

trap 'kx_bench_stop "$preset"' EXIT
kx_bench_start "$preset"
scripts/wine-run.sh --session "build/$preset/wine" "build/$preset/bin/qlan_win_bench.exe" "$@"
