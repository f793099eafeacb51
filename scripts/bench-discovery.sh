#!/usr/bin/env bash
# Runs the discovery's benchmark (bench/DiscoveryBench.cpp) inside a plant
# of simulated modules in namespaces of its own (tests/support/netns-plant.sh
# --modules N): one module address against the time-out, the range 0-255
# against the spacing's floor. No broadcast leaves this machine.
#   bench-discovery.sh [ROUNDS] [MODULES]   (7 and 64 by default)
# Builds the default preset's benchmark and simulator first.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

rounds=${1:-7}
modules=${2:-64}
cmake --preset default >/dev/null
cmake --build --preset default --target discovery_bench kx4860-sim
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
tests/support/netns-plant.sh --modules "$modules" build/default/bin/kx4860-sim -- \
  build/default/bin/discovery_bench "$rounds" "$modules" || status=$?
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$status" -eq 77 ]; then
  echo "bench-discovery: network namespaces cannot be made here" >&2
fi
exit "$status"
