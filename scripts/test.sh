#!/usr/bin/env bash
# Checks the formatting, builds everything and runs every test: the suite
# (windows on Qt's offscreen platform), the concurrency tests built with
# ThreadSanitizer, the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, each fuzz target for 60 seconds, the Windows
# builds' tests under wine, and last the Debian package installed and used
# as a user would (scripts/test-package.sh, as root).
# --quick runs the suite of the normal build alone.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

quick=false
[ "${1:-}" = "--quick" ] && quick=true

scripts/deps.sh clang libclang-rt-14-dev llvm clang-format-14 shellcheck
scripts/check-format.sh

# A full run's builds and wine prefixes take 6000 MB of build/ at their peak
# (2000 more here for the margin); a disk that fills later fails the Windows
# tests in ways that do not say so.
if ! $quick; then
  used=0
  [ -d build ] && used=$(du -s -B 1000000 build | cut -f1)
  need=$((8000 - used))
  free=$(kx_free_mb .)
  if [ "$free" -lt "$need" ]; then
    echo "scripts/test.sh: warning: $free MB free on this disk, and a full run needs about $need MB more: free some space" >&2
  fi
fi
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
$quick && exit 0

# Several QLAN instances on several threads: QLAN and those tests alone.
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
scripts/fuzz.sh 60
scripts/test-windows.sh
scripts/test-package.sh
