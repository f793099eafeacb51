#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time (seconds,
# 60 by default) from the seed corpus in tests/fuzz/corpus. New inputs go to
# a scratch folder; a crash fails the run and its input is kept there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
scratch=$(mktemp -d)
passed=0
failed=0
for target in reply sim_request settings settings_file text_codes str_to_int tool_input; do
  mkdir -p "$scratch/$target"
  corpus=tests/fuzz/corpus/${target%_file}
  echo "fuzzing $target for ${seconds}s"
  if build/fuzz/bin/kx_fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$scratch/$target-" "$scratch/$target" "$corpus" \
      >"$scratch/$target.log" 2>&1; then
    passed=$((passed + 1))
    grep -E "^(stat::number_of_executed_units|Done)" "$scratch/$target.log" | tail -1
  else
    failed=$((failed + 1))
    tail -40 "$scratch/$target.log"
    echo "kx_fuzz_$target failed; its input is in $scratch"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && rm -rf "$scratch"
[ "$failed" -eq 0 ]
