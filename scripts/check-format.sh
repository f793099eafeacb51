#!/usr/bin/env bash
# Fails when a C++ file of the project is not as clang-format 14 (Debian
# 12's) would write it; lists the files. --fix formats them instead. Then
# the shell scripts go through shellcheck: a warning fails (--fix cannot
# mend those; it says them as well).
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
for tool in "$format" shellcheck; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install $tool" >&2; exit 1; }
done

mapfile -t scripts < <(git ls-files '*.sh' .ci/run)
shell_check() {
  # -x follows what a script sources (scripts/lib.sh), from the top.
  shellcheck -x --severity=warning "${scripts[@]}" || {
    echo "shellcheck warns of the scripts above" >&2
    exit 1
  }
  echo "shellcheck: ${#scripts[@]} scripts without a warning"
}

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${files[@]}"
  shell_check
  exit 0
fi
unformatted=()
for file in "${files[@]}"; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not formatted as $format writes them (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files as $format writes them"
shell_check
