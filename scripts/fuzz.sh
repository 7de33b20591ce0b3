#!/usr/bin/env bash
# Runs every libFuzzer target of a build for a bounded time each, starting from its seeds (the
# hand-made ones of fuzz/corpus/<target>/ and the content files the build copied into
# BUILD_DIR/fuzz/corpus/<target>/, each when present), as many at once as there are cores
# (DADEZ_JOBS sets it).
# Fails when a target crashes or a sanitizer reports, after showing the end of that target's log.
#   scripts/fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
seconds=${2:-10}
jobs=${DADEZ_JOBS:-$(nproc)}
shopt -s nullglob
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One target: its own scratch corpus, its log in $logs/<name>.log, "<name>.failed" when it fails.
fuzz_one() {
  local target=$1 name work seeds=()
  name=$(basename "$target")
  work=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  [ -d "$build/fuzz/corpus/$name" ] && seeds+=("$build/fuzz/corpus/$name")
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$work" "${seeds[@]}" \
      > "$logs/$name.log" 2>&1; then
    touch "$logs/$name.failed"
  fi
  rm -rf "$work"
}

targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  if [ -e "$logs/$name.failed" ]; then
    tail -n 60 "$logs/$name.log"
    echo "fuzz: $name FAILED"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzz: ${#targets[@]} targets ran clean"
