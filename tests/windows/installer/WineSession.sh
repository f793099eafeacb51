# shellcheck shell=bash disable=SC2154 # the variables of the script that sources this
# Sourced by the package tests beside it: a fresh wine session in WORK and
# what they do in it. Needs $work and $wine_run set; defines $session,
# $prefix, $appdata and the functions below, and stops the session at exit.

fail() {
  echo "FAILED: $*"
  exit 1
}
step() { echo "-- $*"; }

# A fresh prefix: nothing of an earlier run or of the other tests.
session="$work/session"
unset KX_WINE_PREFIX
"$wine_run" stop "$session" 2>/dev/null || true
rm -rf "$work"
mkdir -p "$work"
# A passed test's prefix goes (1.3 GB); a failed one's stays to be looked at.
end_session() {
  local status=$?
  "$wine_run" stop "$session" >/dev/null 2>&1 || true
  [ $status -ne 0 ] || rm -rf "$session/prefix"
}
trap end_session EXIT
"$wine_run" start "$session"
prefix="$session/prefix"
# shellcheck disable=SC2034 # for the scripts that source this
appdata=$(ls -d "$prefix"/drive_c/users/*/AppData/Roaming | head -1)

run() { "$wine_run" --session "$session" "$@"; }
# Wine's own tools (reg, taskkill, cmd) in the session.
wine_tool() {
  DISPLAY=":$(head -1 "$session/display")" WINEPREFIX="$prefix" WINEDEBUG=-all /usr/lib/wine/wine64 "$@" 2>/dev/null |
    tr -d '\r'
}
reg_value() { # KEY NAME: the value's data, or nothing
  wine_tool reg query "$1" /v "$2" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# Runs a window program, closes it as a user would (WM_CLOSE to its
# windows, sent until it ends: the first may come before the window is
# there, and a message it shows as it closes gets one too) and waits for it.
run_and_close() { # EXE
  run "$1" >"$work/program.out" 2>&1 &
  local pid=$!
  local deadline=$((SECONDS + 60))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || {
      kill "$pid"
      fail "$1 did not close"
    }
    wine_tool taskkill /im W_KX4860.exe >/dev/null || true
    sleep 0.5
  done
  wait "$pid" || fail "$1 ended with $?: $(cat "$work/program.out")"
}
