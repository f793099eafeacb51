#!/usr/bin/env bash
# Builds the Windows installers and zips, 64- and 32-bit, into
# build/win64/package and build/win32/package:
#   W_KX4860-VERSION-win64-setup.exe, W_KX4860-VERSION-win64.zip,
#   W_KX4860-VERSION-win64.msi (and win32)
# with the debug symbols of the stripped programs in package/symbols. A
# first run installs what it needs (scripts/deps-windows.sh: MinGW-w64,
# NSIS, wixl...). Prints the path of each file, one a line
# (scripts/windows-package-files.sh), and exits 0 when all six are made.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps-windows.sh >/dev/null
for preset in win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target windows-package
done
scripts/windows-package-files.sh "$PWD/build" win64 win32
