#!/usr/bin/env bash
# The files scripts/package-windows.sh makes, one path a line: for each
# preset named (win64, win32), the installers and the zip of the project's
# version in BUILD/<preset>/package (W_KX4860-VERSION-PRESET-setup.exe,
# .zip, .msi). Exit 0 when each of them is there;
# exit 1, naming each one missing on standard error, when one is not.
#   scripts/windows-package-files.sh BUILD PRESET...
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD PRESET..." >&2
  exit 2
fi
build=$1
shift
# The one version, as the build names the files by it.
version=$(sed -n 's/^project(W_KX4860 VERSION \([0-9][0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
if [ -z "$version" ]; then
  echo "$0: no project version in CMakeLists.txt" >&2
  exit 2
fi

missing=0
for preset in "$@"; do
  for file in "W_KX4860-$version-$preset-setup.exe" "W_KX4860-$version-$preset.zip" "W_KX4860-$version-$preset.msi"; do
    path=$build/$preset/package/$file
    if [ -f "$path" ]; then
      printf '%s\n' "$path"
    else
      echo "$0: $path was not made" >&2
      missing=1
    fi
  done
done
exit "$missing"
