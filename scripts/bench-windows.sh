#!/usr/bin/env bash
# Runs the Windows benchmark of QLAN.dll under wine against a kx4860-sim on
# loopback: QLAN_Send next to a bare Winsock round trip, medians and ratio.
#   bench-windows.sh [win64|win32] [ROUND TRIPS]
# Builds the preset first. 32-bit runs through qemu here and is slower.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-win64}
shift || true
case $preset in win64 | win32) ;; *) echo "usage: bench-windows.sh [win64|win32] [ROUND TRIPS]" >&2; exit 2 ;; esac
build=build/$preset
cmake --preset "$preset" >/dev/null
targets=(qlan_win_bench QLAN)
[ -e "$build/host-sim/bin/kx4860-sim" ] || targets+=(host_sim)
cmake --build --preset "$preset" --target "${targets[@]}"

session=$build/wine
# The prefix scripts/test-windows.sh made, if it did.
export KX_WINE_PREFIX="$PWD/build/wine-prefix"
trap 'scripts/sim-session.sh stop "$session"; scripts/wine-run.sh stop "$session"' EXIT
scripts/wine-run.sh start "$session"
scripts/sim-session.sh start "$session" "$build/host-sim/bin/kx4860-sim"
scripts/wine-run.sh --session "$session" "$build/bin/qlan_win_bench.exe" "$@"
