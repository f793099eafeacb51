#!/usr/bin/env bash
# Starts and stops a kx4860-sim on 127.0.0.1 with a port the system picks, for
# tests that run elsewhere (Windows programs under wine). start leaves
# KX_SIM_PORT=PORT in DIR/sim.env, which scripts/wine-run.sh hands on.
#   sim-session.sh start DIR SIM [SIM OPTIONS...]
#   sim-session.sh stop DIR
set -euo pipefail

die() {
  echo "sim-session: $*" >&2
  exit 1
}

[ $# -ge 2 ] || die "usage: sim-session.sh start DIR SIM [OPTIONS...] | stop DIR"
command=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2

# The pid of the simulator this folder started, while it runs.
sim_pid() {
  local pid
  pid=$(cat "$dir/sim.pid" 2>/dev/null) || return 1
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(cat "$dir/sim.exe")" ] && echo "$pid"
}

stop() {
  local pid deadline
  if pid=$(sim_pid); then
    kill "$pid"
    # sim_pid, not kill -0: an ended simulator stays a zombie until its new
    # parent reaps it.
    deadline=$((SECONDS + 10))
    while sim_pid >/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
    sim_pid >/dev/null && kill -KILL "$pid"
  fi
  rm -f "$dir/sim.pid" "$dir/sim.env"
}

case $command in
  start)
    [ $# -ge 1 ] || die "start needs the simulator program"
    sim=$(readlink -f "$1")
    shift
    [ -x "$sim" ] || die "$sim: no such program"
    stop
    echo "$sim" >"$dir/sim.exe"
    # Its own session and no ctest pipes, so it outlives the test that starts it.
    setsid "$sim" --bind 127.0.0.1 --port 0 "$@" </dev/null >"$dir/sim.log" 2>&1 &
    echo $! >"$dir/sim.pid"
    deadline=$((SECONDS + 10))
    until grep -q '^kx4860-sim listening on 127\.0\.0\.1:[0-9]*$' "$dir/sim.log"; do
      kill -0 "$(cat "$dir/sim.pid")" 2>/dev/null || die "kx4860-sim ended: $(cat "$dir/sim.log")"
      [ $SECONDS -lt $deadline ] || die "kx4860-sim did not start: $(cat "$dir/sim.log")"
      sleep 0.05
    done
    port=$(sed -n '1s/.*:\([0-9]*\)$/\1/p' "$dir/sim.log")
    echo "KX_SIM_PORT=$port" >"$dir/sim.env"
    echo "kx4860-sim listening on 127.0.0.1:$port"
    ;;
  stop) stop ;;
  *) die "unknown command $command" ;;
esac
