#!/usr/bin/env bash
# kx4860.exe discover under wine on the plant of tests/support/netns-plant.sh,
# which runs this script inside: each case's exit status, its finds (in any
# order: each as it answers) and its standard error, exactly.
#   Discover.sh WINE_RUN SESSION KX4860_EXE
set -euo pipefail
[ $# -eq 3 ] || {
  echo "usage: Discover.sh WINE_RUN SESSION KX4860_EXE" >&2
  exit 2
}
wine_run=$1 session=$2 tool=$3
[ -n "${KX_PLANT:-}" ] || {
  echo "Discover.sh: runs only inside tests/support/netns-plant.sh" >&2
  exit 2
}
note="kx4860: 10.3.0.30 lies in none of this PC's networks: a unicast request to it will not be routed until this PC has an address in its network or a route to it"
failed=0
# check NAME STATUS "FINDS" "ERROR" ARGS...: FINDS sorted, one a line.
check() {
  local name=$1 status=$2 finds=$3 error=$4 out err code
  shift 4
  out=$(mktemp) err=$(mktemp)
  "$wine_run" --plant "$session" "$tool" --interface lan "$@" >"$out" 2>"$err" && code=0 || code=$?
  # Windows' line ends on a pipe.
  if [ "$code" != "$status" ] || [ "$(tr -d '\r' <"$out" | sort)" != "$finds" ] ||
    [ "$(tr -d '\r' <"$err")" != "$error" ]; then
    echo "FAILED: $name: kx4860.exe --interface lan $*: status $code (expected $status)"
    echo "-- standard output:"
    cat "$out"
    echo "-- standard error:"
    cat "$err"
    failed=1
  else
    echo "ok: $name"
  fi
  rm -f "$out" "$err"
}

check "address 1" 0 "10.1.0.10:5000/1  # KX-4860  v.2.01
10.3.0.30:5000/1  # KX-4860  v.2.01" "$note" discover 1
check "every address" 0 "10.1.0.10:5000/1  # KX-4860  v.2.01
10.2.0.20:5000/7  # KX-4860  v.2.01
10.3.0.30:5000/1  # KX-4860  v.2.01" "$note" discover 0-255
check "only through 10.2.0.1" 0 "10.2.0.20:5000/7  # KX-4860  v.2.01" "" discover 7 --via 10.2.0.1
check "a port nobody listens at" 1 "" "kx4860: no module answered the broadcast at address 1, port 5001 (br0 10.1.0.1, br0 10.2.0.1); a module's firmware may not answer broadcasts: search a host range, as kx4860 --interface lan --port 5001 -a 1 scan-hosts 10.1.0.0/24" --port 5001 discover 1
check "an address no interface holds" 2 "" "kx4860: --via 10.9.0.1: no interface of this PC that can broadcast holds that address (they hold br0 10.1.0.1, br0 10.2.0.1); nothing was sent" discover 1 --via 10.9.0.1
exit $failed
