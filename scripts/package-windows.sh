#!/usr/bin/env bash
# Builds the Windows installers and zips, 64- and 32-bit, into
# build/win64/package and build/win32/package:
#   W_KX4860-VERSION-win64-setup.exe, W_KX4860-VERSION-win64.zip (and win32)
# with the debug symbols of the stripped programs in package/symbols. A
# first run installs what it needs (scripts/deps-windows.sh: MinGW-w64,
# NSIS...). Prints the path of each file, one a line.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps-windows.sh >/dev/null
for preset in win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target windows-package
done
ls "$PWD"/build/win{64,32}/package/W_KX4860-*-win{64,32}{-setup.exe,.zip} 2>/dev/null
