#!/usr/bin/env bash
# Builds the program and starts it on this machine's display.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found; run it under a virtual one: xvfb-run -a scripts/run.sh (apt-get install xvfb)" >&2
  exit 1
fi
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/bin/W_KX4860
