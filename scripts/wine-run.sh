#!/usr/bin/env bash
# Runs Windows programs under wine on a virtual display with no window manager.
#   wine-run.sh start SESSION    start Xvfb, make the wine prefix on first use
#                                (30 to 45 s) and keep a wineserver running
#   wine-run.sh stop SESSION     end the wineserver and Xvfb
#   wine-run.sh --session SESSION PROGRAM.exe [ARGS...]
#                                run a program in that session; the exit
#                                status is the program's
#   wine-run.sh PROGRAM.exe [ARGS...]
#                                the same in $KX_WINE_SESSION (default
#                                ~/.cache/kx4860-wine)
#   wine-run.sh --plant SESSION PROGRAM.exe [ARGS...]
#                                inside tests/support/netns-plant.sh only: a
#                                session of its own in the plant, on the
#                                prefix of SESSION, whose changes are dropped
# A session that is not running is started and stopped around the program.
# SESSION is a folder: prefix/ is the WINEPREFIX, a 64-bit one that runs 32-bit
# programs too, as 64-bit Windows does; NAME=VALUE lines of its *.env files
# reach the programs' environment (ctest fixtures leave ports there).
# KX_WINE_PREFIX, when set, names the prefix instead, so that sessions used
# one after the other share one (never two sessions at once).
set -euo pipefail

die() {
  echo "wine-run: $*" >&2
  exit 1
}

# Debian installs both loaders side by side; /usr/bin/wine would start every
# program through the 32-bit one first.
wine32=/usr/lib/wine/wine
wine64=/usr/lib/wine/wine64
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/lib.sh
. "$here/lib.sh"

setup_env() {
  session=$(mkdir -p "$1" && cd "$1" && pwd)
  export WINEPREFIX="${KX_WINE_PREFIX:-$session/prefix}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  # Nothing here needs Mono or Gecko, and offering to install them stalls.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  unset WINEARCH
  if [ -e /proc/sys/fs/binfmt_misc/kx-i386 ]; then
    # i386 programs go through qemu here (scripts/wine-i386.sh). qemu 7.2 takes
    # MAP_FIXED_NOREPLACE as a mere hint, so wine reserves the memory above
    # 2 GiB in 64 KiB steps: over a minute in the default 4 GiB guest space,
    # two seconds when the space ends just above 2 GiB.
    export QEMU_RESERVED_VA=0x81000000
  fi
}

# The pid of the session's Xvfb when it is running.
xvfb_pid() {
  local pid
  pid=$(cat "$session/xvfb.pid" 2>/dev/null) || return 1
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/bin/Xvfb ] && echo "$pid"
}

running() { xvfb_pid >/dev/null && [ -s "$session/display" ]; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# A prefix takes 1.3 GB; a disk that fills while wine makes it fails in ways
# that do not say so (no registry written, Xvfb gone silent).
PREFIX_MB=2000

start() {
  local free
  if [ ! -e "$WINEPREFIX/.kx-ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    free=$(kx_free_mb "$(dirname "$WINEPREFIX")")
    [ "$free" -ge $PREFIX_MB ] || die "making the wine prefix $WINEPREFIX needs $PREFIX_MB MB free on its disk (it takes 1.3 GB), and only $free MB are free: free some space, then run this again"
  fi
  if ! running; then
    rm -f "$session/display" "$session/xvfb.pid"
    # Xvfb writes the display number it took to fd 3 once it accepts clients.
    # Its own session and no ctest pipes, so it outlives the test that starts it.
    setsid /usr/bin/Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
      3>"$session/display" </dev/null >"$session/xvfb.log" 2>&1 &
    echo $! >"$session/xvfb.pid"
    wait_for 30 test -s "$session/display" || die "Xvfb did not start ($(kx_free_mb "$session") MB free on its disk): $(tail -3 "$session/xvfb.log")"
  fi
  DISPLAY=":$(head -1 "$session/display")"
  export DISPLAY

  if [ ! -e "$WINEPREFIX/.kx-ready" ]; then
    # Its 32-bit half is made by 32-bit programs.
    "$here/wine-i386.sh" --check || die "this machine does not start the 32-bit wine loader; as root run scripts/deps-windows.sh"
    echo "wine-run: making the wine prefix $WINEPREFIX"
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    "$wine64" wineboot --init >"$session/wineboot.log" 2>&1 || die "wineboot failed ($(kx_free_mb "$session") MB free on its disk): see $session/wineboot.log"
    # Unmanaged windows: with no window manager, a managed one takes about
    # two seconds to be destroyed.
    "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$session/wineboot.log" 2>&1
    # The registry reaches the disk only when the server ends.
    wineserver -w
    grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" || die "the registry of $WINEPREFIX was not written ($(kx_free_mb "$session") MB free on its disk)"
    [ -e "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ] || die "$WINEPREFIX has no 32-bit half: see $session/wineboot.log"
    touch "$WINEPREFIX/.kx-ready"
  fi
  # A server that stays keeps the services and the desktop running, so each
  # program starts in a fraction of a second. Status 2: one runs already.
  wineserver -p </dev/null >>"$session/wineserver.log" 2>&1 || [ $? -eq 2 ]
  # Start them now, with their output in the log: started by a test program
  # they would inherit its output and keep ctest waiting after it ends.
  # Once more after a failure (seen once in a plant, never repeated since),
  # which is told with the log's end: a plant's session folder goes with it.
  local status=0
  "$wine64" wineboot </dev/null >>"$session/wineboot.log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    echo "wine-run: wineboot failed (status $status), once more; its log ends:" >&2
    tail -5 "$session/wineboot.log" >&2
    "$wine64" wineboot </dev/null >>"$session/wineboot.log" 2>&1 ||
      die "wineboot failed again (status $?): see $session/wineboot.log, which ends:
$(tail -5 "$session/wineboot.log")"
  fi
}

stop() {
  local pid
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w || true
  fi
  if pid=$(xvfb_pid); then
    kill "$pid"
    # Not kill -0: an ended Xvfb stays a zombie until its new parent reaps it.
    wait_for 10 eval "! xvfb_pid >/dev/null" || kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$session/display" "$session/xvfb.pid"
}

run() {
  local exe=$1 offset machine loader env line status
  shift
  [ -f "$exe" ] || die "$exe: no such program"
  # The machine field of the PE header picks the loader.
  offset=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$exe" | tr -d ' ')
  case $machine in
    014c) loader=$wine32 ;;
    8664) loader=$wine64 ;;
    *) die "$exe: not an x86 or x64 Windows program (machine '$machine')" ;;
  esac
  DISPLAY=":$(head -1 "$session/display")"
  export DISPLAY
  for env in "$session"/*.env; do
    [ -e "$env" ] || continue
    while IFS= read -r line; do
      [[ $line == [A-Za-z_]*=* ]] && export "${line?}"
    done <"$env"
  done
  "$loader" "$exe" "$@" && status=0 || status=$?
  if [ $status -eq 126 ] && [ "$loader" = "$wine32" ] && ! "$here/wine-i386.sh" --check; then
    die "this machine does not start the 32-bit wine loader; as root run scripts/deps-windows.sh"
  fi
  return $status
}

# The plant's session. wineserver makes the programs' sockets, so the one
# serving them must run inside the plant's network namespace: a mount
# namespace of its own hides every server outside (their sockets live in
# /tmp/.wine-UID), and the prefix is overlaid, so that this server and one
# outside never write the same files. Xvfb runs inside too: its abstract
# socket belongs to the network namespace.
plant() {
  local tmp status prefix
  [ -n "${KX_PLANT:-}" ] || die "--plant runs only inside tests/support/netns-plant.sh"
  if [ -z "${KX_WINE_PLANT_MOUNTS:-}" ]; then
    tmp=$(mktemp -d)
    KX_WINE_PLANT_MOUNTS=$tmp unshare --mount --propagation private "$0" --plant "$@" && status=0 || status=$?
    rm -rf "$tmp"
    exit $status
  fi
  tmp=$KX_WINE_PLANT_MOUNTS
  setup_env "$1"
  prefix=$WINEPREFIX
  [ -e "$prefix/.kx-ready" ] || die "no wine prefix at $prefix: run wine-run.sh start SESSION first"
  mkdir -p "/tmp/.wine-$(id -u)"
  mount -t tmpfs tmpfs "/tmp/.wine-$(id -u)"
  mount -t tmpfs tmpfs "$tmp"
  mkdir "$tmp/upper" "$tmp/work" "$tmp/session"
  mount -t overlay overlay -o "lowerdir=$prefix,upperdir=$tmp/upper,workdir=$tmp/work" "$prefix"
  export KX_WINE_PREFIX=$prefix
  setup_env "$tmp/session"
}

case "${1:-}" in
  start | stop)
    [ $# -eq 2 ] || die "usage: wine-run.sh start|stop SESSION"
    setup_env "$2"
    "$1"
    ;;
  --session)
    [ $# -ge 3 ] || die "usage: wine-run.sh --session SESSION PROGRAM.exe [ARGS...]"
    setup_env "$2"
    shift 2
    ;;
  --plant)
    [ $# -ge 3 ] || die "usage: wine-run.sh --plant SESSION PROGRAM.exe [ARGS...]"
    shift
    plant "$@"
    shift
    ;;
  "" | -h | --help)
    sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
  *)
    setup_env "${KX_WINE_SESSION:-${XDG_CACHE_HOME:-$HOME/.cache}/kx4860-wine}"
    ;;
esac
case "${1:-}" in start | stop) exit 0 ;; esac

if running; then
  run "$@"
else
  trap stop EXIT
  start
  run "$@"
fi
