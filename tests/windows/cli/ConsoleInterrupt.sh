#!/usr/bin/env bash
# kx4860.exe on a console under wine, stopped by Ctrl+C while it writes: on
# a terminal wine turns SIGINT into the console's Ctrl+C event, as a user's
# Ctrl+C on Windows. The register in flight is read back, nothing further is
# written, the report is printed and the run ends with 130. wine takes its
# time to pass the event on, so the register the tool stops before is read
# from its report: any after register 1, whose write is awaited first.
#   ConsoleInterrupt.sh SESSION KX4860_EXE WINE_RUN
# The simulator tool_slow (replies 200 ms late, logs each request) is the
# sim fixture's.
set -euo pipefail
session=$1
exe=$2
wine_run=$3

fail() {
  echo "FAILED: $*"
  exit 1
}

env_file="$session/sim-tool_slow.env"
port=$(sed -n 's/^KX_SIM_PORT_TOOL_SLOW=//p' "$env_file")
log=$(sed -n 's/^KX_SIM_LOG_TOOL_SLOW=Z://p' "$env_file")
[ -n "$port" ] && [ -f "$log" ] || fail "no tool_slow simulator in $session"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
before=$(wc -l <"$log")

# script(1) gives the tool a terminal; a wide one, so that no line wraps.
args="--interface lan --host 127.0.0.1 --port $port --timeout 3000 -a 7 set ip=10.1.2.3 udp-port=6000"
script -qefc "stty cols 200; exec $wine_run --session $session $exe $args" "$tmp/typescript" >/dev/null &
runner=$!

# The write of the ip's second register (address 7, command 103, 0, 1, 1).
written() { tail -n +"$((before + 1))" "$log" | grep -q '^\[VERUD\]076700000101'; }
for _ in $(seq 600); do
  written && break
  sleep 0.05
done
written || fail "the module never saw the write of register 1"
tool=
for pid in $(pgrep -f -- "--port $port --timeout 3000 -a 7 set"); do
  [[ "$(tr '\0' ' ' <"/proc/$pid/cmdline")" == "$exe "* ]] && tool=$pid
done
[ -n "$tool" ] || fail "kx4860.exe is not running"
kill -INT "$tool"

status=0
wait "$runner" || status=$?
[ "$status" -eq 130 ] || fail "exit code $status, not 130: $(cat "$tmp/typescript")"
# The text as the terminal shows it: of each line what follows its last
# carriage return, without the escape sequences.
text=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$tmp/typescript" |
  awk -F '\r' '{ for (i = NF; i > 1 && $i == ""; --i) {} print $i }')
stop=$(sed -n 's/^kx4860: stopped by Ctrl+C before writing [a-z-]* (register \([0-9]*\))$/\1/p' <<<"$text")
[ -n "$stop" ] || fail "no report of the stop in: $text"
grep -q '^kx4860: written and read back before it: ip (registers 0-' <<<"$text" || fail "what was written: $text"
grep -q '^kx4860: not written: ' <<<"$text" || fail "what was not written: $text"

# What the module received: the registers before the one it stopped
# before, in order, each read back at once, and no write after them.
planned=(0 1 2 3 32 33)
expected=
for r in "${planned[@]}"; do
  [ "$r" = "$stop" ] && break
  expected+=$(printf '%02X ' "$r")
done
[ "$stop" != 0 ] && [ "$stop" != 1 ] || fail "stopped before register $stop, but register 1 was written"
requests=$(tail -n +"$((before + 1))" "$log" | sed -n 's/^\[VERUD\]07\(6[67]\)0000\(..\).*/\1 \2/p')
writes=$(awk '$1 == 67 { printf "%s ", $2 }' <<<"$requests")
[ "$writes" = "$expected" ] || fail "registers written: $writes, not $expected"
awk '$1 == 67 { want = $2; next } want != "" { if ($1 != 66 || $2 != want) exit 1; want = "" }
  END { exit want != "" }' <<<"$requests" || fail "a write not read back at once: $requests"
echo "ok: Ctrl+C stopped kx4860.exe before register $stop, every write read back, exit 130"
