#!/usr/bin/env bash
# A plant of simulated modules on networks of their own, for the discovery's
# tests: builds it inside a new user and network namespace, runs a command
# there as the PC, and takes it all down. No datagram of it can leave this
# machine.
#   netns-plant.sh [--modules N] SIM -- COMMAND [ARGS...]
# SIM is kx4860-sim. The PC side is the bridge br0 with 10.1.0.1/24 and
# 10.2.0.1/24; each module is a kx4860-sim bound to 0.0.0.0, port 5000
# unless told, in a namespace of its own, on a veth pair to the bridge. The
# plant:
#   10.1.0.10/24  address 1
#   10.2.0.20/24  address 7
#   10.3.0.30/24  address 1, in no network of the PC, default route on its link
#   10.1.0.40/24  address 1, every reply with a wrong checksum
#   10.1.0.50/24  address 1, silent
#   10.1.0.60/24  address 9 at port 5002, every reply 400 ms late
# With --modules N instead: the PC at 10.1.0.1/16 and N modules at
# address 1, from 10.1.0.11 up (the benchmark's).
# COMMAND runs with KX_PLANT set, and its exit status is the script's. Exits
# 77 (ctest's skip) when namespaces cannot be made here; never runs the
# command outside the plant.
set -euo pipefail

modules=0
if [ "${1:-}" = --modules ]; then
  modules=$2
  shift 2
fi
if [ $# -lt 3 ] || [ "$2" != -- ]; then
  echo "usage: netns-plant.sh [--modules N] SIM -- COMMAND [ARGS...]" >&2
  exit 2
fi
sim=$(realpath "$1")
shift 2

if [ -z "${KX_PLANT_INSIDE:-}" ]; then
  if ! unshare --user --net --map-root-user true 2>/dev/null; then
    echo "netns-plant: network namespaces cannot be made here; skipped" >&2
    exit 77
  fi
  # The same script again, inside; the namespace and all in it end with it.
  export KX_PLANT_INSIDE=1
  exec unshare --user --net --map-root-user --kill-child "$0" --modules "$modules" "$sim" -- "$@"
fi

ip link set lo up
ip link add br0 type bridge
ip link set br0 up
if [ "$modules" -gt 0 ]; then
  ip addr add 10.1.0.1/16 dev br0
else
  ip addr add 10.1.0.1/24 dev br0
  ip addr add 10.2.0.1/24 dev br0
fi
# The foreign module's replies come in on br0 from an address no route of
# the PC leads back to.
sysctl -qw net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.br0.rp_filter=0 2>/dev/null || true

pids=()
ports=()
count=0
# module ADDRESS/PREFIX ROUTE PORT [SIM OPTIONS...]
module() {
  local address=$1 route=$2 port=$3
  shift 3
  count=$((count + 1))
  local setup="ip link set lo up; ip addr add $address dev eth0; ip link set eth0 up; $route"
  # Waits for its end of the pair, which the PC side moves in; dies with
  # the plant, however it ends.
  setpriv --pdeathsig KILL unshare --net --kill-child bash -c "while ! ip link show eth0 >/dev/null 2>&1; do sleep 0.01; done; $setup
    exec \"\$0\" --bind 0.0.0.0 --port $port \"\$@\" >/dev/null" "$sim" "$@" &
  local pid=$! i
  pids+=("$pid")
  ports+=("$port")
  disown "$pid" # killed at the end, without the shell's word on it
  # Once it has its own namespace.
  for ((i = 0; i < 500; i++)); do
    [ "$(readlink "/proc/$pid/ns/net" 2>/dev/null)" != "$(readlink /proc/self/ns/net)" ] && break
    sleep 0.01
  done
  ip link add "m$count" type veth peer name eth0 netns "$pid"
  ip link set "m$count" master br0
  ip link set "m$count" up
}

if [ "$modules" -gt 0 ]; then
  for ((i = 0; i < modules; i++)); do
    module "10.1.$(((11 + i) / 256)).$(((11 + i) % 256))/16" "" 5000
  done
else
  module 10.1.0.10/24 "" 5000
  module 10.2.0.20/24 "" 5000 --address 7
  module 10.3.0.30/24 "ip route add default dev eth0;" 5000
  module 10.1.0.40/24 "" 5000 --bad-checksum
  module 10.1.0.50/24 "" 5000 --drop
  # A slow link: found only by a search whose time-out outlasts it.
  module 10.1.0.60/24 "" 5002 --address 9 --delay 400
fi

# Every simulator listens before the command starts.
for n in "${!pids[@]}"; do
  for ((i = 0; i < 500; i++)); do
    if nsenter --target "${pids[n]}" --net ss -uln 2>/dev/null | grep -q ":${ports[n]} "; then
      break
    fi
    sleep 0.01
  done
done

status=0
KX_PLANT=1 "$@" || status=$?
# SIGKILL: unshare ignores SIGTERM while it waits; its child dies with it.
kill -KILL "${pids[@]}" 2>/dev/null || true
exit "$status"
