#!/usr/bin/env bash
# Builds the Windows parts for 64- and 32-bit Windows with MinGW-w64 and runs
# their tests under wine on a virtual display (scripts/wine-run.sh). A first
# run installs the packages (about two minutes) and makes the wine prefix
# (about 30 s).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps-windows.sh
# One wine prefix for both builds, made once (30 to 45 s): they run one
# after the other.
export KX_WINE_PREFIX="$PWD/build/wine-prefix"
for preset in win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
