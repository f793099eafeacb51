#!/usr/bin/env bash
# Builds everything and runs every test (windows on Qt's offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
