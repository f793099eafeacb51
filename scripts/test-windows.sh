#!/usr/bin/env bash
# Builds the Windows parts for 64- and 32-bit Windows with MinGW-w64 and runs
# their tests under wine on a virtual display (scripts/wine-run.sh). A first
# run installs the packages (about two minutes) and makes one wine prefix per
# build (about 30 s each).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps-windows.sh
for preset in win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
