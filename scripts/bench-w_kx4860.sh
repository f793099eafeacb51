#!/usr/bin/env bash
# Runs the benchmark of W_KX4860.exe under wine (bench/windows/AppBench.cpp):
# its start and working set against a bare window program, and the network
# dialog's read against its floor, with kx4860-sim on loopback.
#   bench-w_kx4860.sh [win64|win32] [STARTS] [READS]
# Builds the preset first. The programs run stripped from a temporary folder,
# with the settings file the benchmark writes there pointing at the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

preset=${1:-win64}
shift || true
kx_bench_build "$preset" "usage: bench-w_kx4860.sh [win64|win32] [STARTS] [READS]" w_kx4860_bench
build=build/$preset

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
folder=$(mktemp -d "${TMPDIR:-/tmp}/w_kx4860_bench.XXXXXX")
trap 'kx_bench_stop "$preset"; rm -rf "$folder"' EXIT
for file in W_KX4860.exe QLAN.dll bare_window.exe; do
  "$objcopy" --strip-all "$build/bin/$file" "$folder/$file"
done
cp "$build/bin/w_kx4860_bench.exe" "$folder/"
kx_bench_start "$preset"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
scripts/wine-run.sh --session "$build/wine" "$folder/w_kx4860_bench.exe" "$@"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
