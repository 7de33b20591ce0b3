#!/usr/bin/env bash
# Measures every libFuzzer target of a build over one campaign of SECONDS each: inputs run per
# second, the coverage (edges) once its seeds are loaded, and the coverage at the end, with its
# dictionary (fuzz/dict/<target>.dict) when there is one. Prints one Markdown table row a target.
# On a shared machine a target gets only a part of a core, so the inputs per second of processor
# time it was given are shown beside the inputs per second of the clock.
#   scripts/fuzz_figures.sh BUILD_DIR [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : $# ))
jobs=${DADEZ_JOBS:-4}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

measure() {
  local target=$1 name work args=()
  name=$(basename "$target")
  work=$(mktemp -d)
  [ -f "fuzz/dict/$name.dict" ] && args+=("-dict=fuzz/dict/$name.dict")
  [ -d "fuzz/corpus/$name" ] && args+=("fuzz/corpus/$name")
  [ -d "$build/fuzz/corpus/$name" ] && args+=("$build/fuzz/corpus/$name")
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$work" "${args[@]}" \
    > "$logs/$name.log" 2>&1 || true
  rm -rf "$work"
  # This subshell's children are the target (and a few short tools): their user and system time.
  local cpu
  times > "$logs/$name.times"
  cpu=$(tail -n 1 "$logs/$name.times" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
                                   printf "%d", t < 1 ? 1 : t }')
  local runs seeded final
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/$name.log" | tail -n 1 | grep -o '[0-9]*$' || echo 0)
  seeded=$(grep -m1 -o 'INITED cov: [0-9]*' "$logs/$name.log" | grep -o '[0-9]*$' || echo 0)
  final=$(grep -o 'cov: [0-9]*' "$logs/$name.log" | tail -n 1 | grep -o '[0-9]*$' || echo 0)
  printf '| `%s` | %d | %d | %d | %d | +%d |\n' "$name" "$((runs / seconds))" "$((runs / cpu))" "$seeded" "$final" \
    "$((final - seeded))" \
    > "$logs/$name.row"
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for target in "$build"/fuzz/fuzz_*; do [ -x "$target" ] && targets+=("$(basename "$target")"); done
fi
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  measure "$build/fuzz/$name" &
  running=$((running + 1))
done
wait
echo "| target | inputs/s | inputs per CPU-second | edges after seeds | edges after ${seconds} s | new |"
echo "|---|---|---|---|---|---|"
for name in "${targets[@]}"; do cat "$logs/$name.row"; done
