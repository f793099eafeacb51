#!/usr/bin/env bash
# wine-run.sh start on a disk with no room for a wine prefix: refused with a
# message that says so, before Xvfb is started or anything is made.
# Usage: WineRunDiskTest.sh WINE-RUN
set -euo pipefail

# A small disk of its own: a tmpfs in a mount namespace.
if [ -z "${KX_DISK_TEST_NAMESPACE:-}" ]; then
  unshare --user --mount --map-root-user true 2>/dev/null || exit 77
  exec unshare --user --mount --map-root-user --propagation private env KX_DISK_TEST_NAMESPACE=1 "$0" "$@"
fi
wine_run=$1

fail() {
  echo "FAILED: $*"
  exit 1
}

disk=$(mktemp -d)
trap 'umount "$disk" 2>/dev/null || true; rm -rf "$disk"' EXIT
mount -t tmpfs -o size=200m tmpfs "$disk"
session="$disk/session"

status=0
out=$("$wine_run" start "$session" 2>&1) || status=$?
[ $status -eq 1 ] || fail "exit $status: $out"
expected="wine-run: making the wine prefix $session/prefix needs 2000 MB free on its disk (it takes 1.3 GB), and only 210 MB are free: free some space, then run this again"
[ "$out" = "$expected" ] || fail "the message: $out"
[ ! -e "$session/prefix" ] || fail "a prefix was begun: $(ls -A "$session/prefix")"
[ ! -e "$session/xvfb.pid" ] || fail "Xvfb was started"
echo PASSED
