#!/usr/bin/env bash
# The last step of scripts/package-windows.sh, run alone over a folder of
# made files: it lists exactly the installers, zips and MSIs made, one a line,
# and exits 0; a file not made is named and the exit is 1.
#   WindowsPackageFilesTest.sh VERSION
set -uo pipefail

version=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A build folder holding what a build of both presets leaves, and beside
# it what must not be listed: an older version's files and the symbols.
made() {
  local build=$1
  shift
  rm -rf "$build"
  for preset in win64 win32; do
    mkdir -p "$build/$preset/package/symbols"
    touch "$build/$preset/package/symbols/W_KX4860.exe.debug"
    touch "$build/$preset/package/W_KX4860-0.99-$preset.zip"
  done
  for file in "$@"; do
    touch "$build/$file"
  done
}

all=("win64/package/W_KX4860-$version-win64-setup.exe" "win64/package/W_KX4860-$version-win64.zip"
  "win64/package/W_KX4860-$version-win64.msi"
  "win32/package/W_KX4860-$version-win32-setup.exe" "win32/package/W_KX4860-$version-win32.zip"
  "win32/package/W_KX4860-$version-win32.msi")

# The script's own last line, run from a copy of the repository's top
# folder whose build folder holds the six files.
top=$work/top
mkdir -p "$top"
ln -s "$source/scripts" "$top/scripts"
ln -s "$source/CMakeLists.txt" "$top/CMakeLists.txt"
made "$top/build" "${all[@]}"
last=$(tail -n 1 "$source/scripts/package-windows.sh")
out=$(cd "$top" && bash -c "set -euo pipefail; $last" 2>"$work/err")
code=$?
expected=$(printf "$top/build/%s\n" "${all[@]}")
[ "$code" -eq 0 ] || fail "the last step exits $code: $(cat "$work/err")"
[ "$out" = "$expected" ] || fail "the last step lists:
$out
instead of:
$expected"
[ ! -s "$work/err" ] || fail "the last step says: $(cat "$work/err")"

# The listing alone: case | presets | files made | exit | listed | named on standard error
cases=(
  "both presets, all made|win64 win32|0 1 2 3 4 5|0|0 1 2 3 4 5|"
  "win64 alone|win64|0 1 2|0|0 1 2|"
  "the win32 zip not made|win64 win32|0 1 2 3 5|1|0 1 2 3 5|4"
  "the win64 msi not made|win64 win32|0 1 3 4 5|1|0 1 3 4 5|2"
  "nothing made|win64 win32||1||0 1 2 3 4 5"
)
build=$work/build
for row in "${cases[@]}"; do
  IFS='|' read -r name presets have exit listed named <<<"$row"
  files=()
  for i in $have; do files+=("${all[$i]}"); done
  made "$build" "${files[@]}"
  # shellcheck disable=SC2086
  out=$("$source/scripts/windows-package-files.sh" "$build" $presets 2>"$work/err")
  code=$?
  expected=""
  for i in $listed; do expected+="$build/${all[$i]}"$'\n'; done
  [ "$code" -eq "$exit" ] || fail "$name: exit $code, not $exit"
  [ "$out" = "${expected%$'\n'}" ] || fail "$name: lists
$out"
  for i in $named; do
    grep -qF "$build/${all[$i]} was not made" "$work/err" || fail "$name: ${all[$i]} not named: $(cat "$work/err")"
  done
  [ -n "$named" ] || [ ! -s "$work/err" ] || fail "$name: says $(cat "$work/err")"
done

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "all cases pass"
