#!/usr/bin/env bash
# Starts and stops kx4860-sim processes on 127.0.0.1 with ports the system
# picks, for tests that run elsewhere (Windows programs under wine). start
# leaves KX_SIM_PORT=PORT in DIR/sim.env, which scripts/wine-run.sh hands on;
# with --name NAME it leaves KX_SIM_PORT_NAME=PORT in DIR/sim-NAME.env, so
# that simulators with different faults run side by side; and the path of
# its log (what it prints, each request with --verbose) as wine sees it, in
# KX_SIM_LOG or KX_SIM_LOG_NAME. --host puts one on another loopback address
# and --port-of on the port of one started before: modules at several hosts.
#   sim-session.sh start [--name NAME] [--host 127.X.Y.Z [--port-of NAME]] DIR SIM [SIM OPTIONS...]
#   sim-session.sh stop DIR      stops every simulator DIR started
set -euo pipefail

die() {
  echo "sim-session: $*" >&2
  exit 1
}

[ $# -ge 2 ] || die "usage: sim-session.sh start [--name NAME] DIR SIM [OPTIONS...] | stop DIR"
command=$1
shift
name=
if [ "$command" = start ] && [ "${1:-}" = --name ]; then
  [ $# -ge 2 ] || die "--name needs a name"
  name=$2
  [[ $name =~ ^[A-Za-z0-9_]+$ ]] || die "$name: a name is letters, digits and _"
  shift 2
fi
host=127.0.0.1
port_of=
if [ "$command" = start ] && [ "${1:-}" = --host ]; then
  [ $# -ge 2 ] || die "--host needs an address"
  host=$2
  [[ $host =~ ^127\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "$host: loopback addresses only"
  shift 2
  if [ "${1:-}" = --port-of ]; then
    [ $# -ge 2 ] || die "--port-of needs a name"
    port_of=$2
    shift 2
  fi
fi
[ $# -ge 1 ] || die "no folder given"
dir=$(mkdir -p "$1" && cd "$1" && pwd)
shift

# The files of one simulator: $dir/$base.{pid,exe,log,env}.
base=sim${name:+-$name}
variable=KX_SIM_PORT${name:+_${name^^}}
log_variable=KX_SIM_LOG${name:+_${name^^}}

# The pid of the simulator with files $1 while it runs.
sim_pid() {
  local pid
  pid=$(cat "$dir/$1.pid" 2>/dev/null) || return 1
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(cat "$dir/$1.exe" 2>/dev/null)" ] && echo "$pid"
}

# Stops the simulators with files $@, all at once.
stop() {
  local one pid deadline
  for one in "$@"; do
    pid=$(sim_pid "$one") && kill "$pid"
  done
  # sim_pid, not kill -0: an ended simulator stays a zombie until its new
  # parent reaps it.
  deadline=$((SECONDS + 10))
  for one in "$@"; do
    while sim_pid "$one" >/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
    if pid=$(sim_pid "$one"); then kill -KILL "$pid"; fi
    rm -f "$dir/$one.pid" "$dir/$one.env"
  done
}

case $command in
  start)
    [ $# -ge 1 ] || die "start needs the simulator program"
    sim=$(readlink -f "$1")
    shift
    [ -x "$sim" ] || die "$sim: no such program"
    stop "$base"
    port=0
    if [ -n "$port_of" ]; then
      port=$(sed -n "s/^KX_SIM_PORT_${port_of^^}=//p" "$dir/sim-$port_of.env" 2>/dev/null) ||:
      [ -n "$port" ] || die "no simulator $port_of started"
    fi
    echo "$sim" >"$dir/$base.exe"
    # Its own session and no ctest pipes, so it outlives the test that starts it.
    setsid "$sim" --bind "$host" --port "$port" "$@" </dev/null >"$dir/$base.log" 2>&1 &
    echo $! >"$dir/$base.pid"
    deadline=$((SECONDS + 10))
    until grep -qx "kx4860-sim listening on ${host//./\\.}:[0-9]*" "$dir/$base.log"; do
      kill -0 "$(cat "$dir/$base.pid")" 2>/dev/null || die "kx4860-sim ended: $(cat "$dir/$base.log")"
      [ $SECONDS -lt $deadline ] || die "kx4860-sim did not start: $(cat "$dir/$base.log")"
      sleep 0.05
    done
    port=$(sed -n '1s/.*:\([0-9]*\)$/\1/p' "$dir/$base.log")
    # wine's drive Z: is the root folder.
    printf '%s=%s\n%s=Z:%s\n' "$variable" "$port" "$log_variable" "$dir/$base.log" >"$dir/$base.env"
    echo "kx4860-sim${name:+ $name} listening on $host:$port${*:+ ($*)}"
    ;;
  stop)
    started=()
    for pidfile in "$dir"/sim.pid "$dir"/sim-*.pid; do
      [ -e "$pidfile" ] && started+=("$(basename "$pidfile" .pid)")
    done
    [ ${#started[@]} -eq 0 ] || stop "${started[@]}"
    ;;
  *) die "unknown command $command" ;;
esac
