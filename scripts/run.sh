#!/usr/bin/env bash
# Builds the program, starts the software module kx4860-sim on loopback and
# the program on this machine's display; closing the program stops the
# module. A first run writes a settings file that points the program at it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found; run it under a virtual one: xvfb-run -a scripts/run.sh (apt-get install xvfb)" >&2
  exit 1
fi
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

bin=build/default/bin
port=5000
exec 3< <(exec "$bin/kx4860-sim" --bind 127.0.0.1 --port "$port" 2>&1)
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
if ! read -r -t 10 started <&3 || [[ "$started" != *"listening"* ]]; then
  echo "kx4860-sim could not start on 127.0.0.1:$port: ${started:-no answer}" >&2
  exit 1
fi
echo "$started"

settings="$bin/W_kx4860.ini"
if [ ! -e "$settings" ]; then
  printf '[Připojení]\r\nRozhraní=LAN\r\nAdresa=1\r\nRychlost=9600\r\n[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=%s\r\nUDP timeout=100\r\n' "$port" |
    iconv -f UTF-8 -t CP1250 >"$settings"
fi
"$bin/W_KX4860"
