#!/usr/bin/env bash
# Runs the benchmark of W_KX4860.exe under wine (bench/windows/AppBench.cpp):
# its start and working set against a bare window program, and the network
# dialog's read against its floor, with kx4860-sim on loopback.
#   bench-w_kx4860.sh [win64|win32] [STARTS] [READS]
# Builds the preset first. The programs run stripped from a temporary folder,
# with the settings file the benchmark writes there pointing at the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-win64}
shift || true
case $preset in win64 | win32) ;; *) echo "usage: bench-w_kx4860.sh [win64|win32] [STARTS] [READS]" >&2; exit 2 ;; esac
build=build/$preset
cmake --preset "$preset" >/dev/null
targets=(w_kx4860_bench)
[ -e "$build/host-sim/bin/kx4860-sim" ] || targets+=(host_sim)
cmake --build --preset "$preset" --target "${targets[@]}"

# The pauses between transactions last 1 ms only with timeBeginPeriod(1).
objdump=$(sed -n 's/^KX_OBJDUMP:FILEPATH=//p' "$build/CMakeCache.txt")
imports=$("$objdump" -p "$build/bin/W_KX4860.exe")
if grep -q '\btimeBeginPeriod\b' <<<"$imports"; then
  echo "W_KX4860.exe imports timeBeginPeriod"
else
  echo "W_KX4860.exe does not import timeBeginPeriod: on Windows its pauses last a timer tick"
fi

# The programs as the package ships them: stripped (cmake/WindowsStage.cmake).
objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$build/CMakeCache.txt")
session=$build/wine
# The prefix scripts/test-windows.sh made, if it did.
export KX_WINE_PREFIX="$PWD/build/wine-prefix"
folder=$(mktemp -d "${TMPDIR:-/tmp}/w_kx4860_bench.XXXXXX")
trap 'scripts/sim-session.sh stop "$session"; scripts/wine-run.sh stop "$session"; rm -rf "$folder"' EXIT
for file in W_KX4860.exe QLAN.dll bare_window.exe; do
  "$objcopy" --strip-all "$build/bin/$file" "$folder/$file"
done
cp "$build/bin/w_kx4860_bench.exe" "$folder/"
scripts/wine-run.sh start "$session"
scripts/sim-session.sh start "$session" "$build/host-sim/bin/kx4860-sim"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
scripts/wine-run.sh --session "$session" "$folder/w_kx4860_bench.exe" "$@"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
