#!/usr/bin/env bash
# The kill -9 trial: a process saving wins (dadez_savetrial run) is killed at a random moment, again
# and again on the same player database, and after each kill the database is checked: it must hold
# whole wins only, and every win the process reported as saved.
#
#   tools/savetrial/kill_trial.sh BUILD_DIR [KILLS] [MODE]
#
# KILLS defaults to 1000. MODE "run" (the default) saves each win as one transaction, as the game
# does; "unsafe" saves statement by statement, to show that the check finds half-written wins.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [KILLS]}
kills=${2:-1000}
mode=${3:-run}
trial="$build/tools/dadez_savetrial"
seed="$build/Content/Dadez/Data/danto.db"
[[ -x "$trial" ]] || { echo "build the dadez_savetrial target first ($trial)" >&2; exit 2; }
[[ -f "$seed" ]] || { echo "build the content first ($seed)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$seed" "$work/danto.db"

half=0
lost=0
interrupted=0
saved=0   # wins in the database after the last check
started=$(date +%s.%N)
for ((kill = 1; kill <= kills; kill++)); do
    "$trial" "$mode" "$work/danto.db" > "$work/out" 2> "$work/err" &
    pid=$!
    # Between 40 and 199 ms into the run: after start-up, somewhere inside a run of saves.
    sleep "0.$(printf '%03d' $((40 + RANDOM % 160)))"
    kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    # Every win this run reported as saved must be in the database, with all before it.
    last=$(grep '^saved ' "$work/out" | tail -n 1 | cut -d' ' -f2 || true)
    [[ -n "$last" ]] && interrupted=$((interrupted + 1))
    expected=$((saved + ${last:-0}))
    result=$("$trial" check "$work/danto.db" "$expected" || true)
    case "$result" in
        ok*) saved=${result#ok } ;;
        HALF-WRITTEN*) half=$((half + 1)); echo "kill $kill: $result"; break ;;
        LOST*) lost=$((lost + 1)); echo "kill $kill: $result"; break ;;
        *) echo "kill $kill: check failed: $result $(cat "$work/err")"; half=$((half + 1)); break ;;
    esac
done
ended=$(date +%s.%N)
final=$("$trial" check "$work/danto.db" 0 || true)
echo "kills: $((kill > kills ? kills : kill)), runs that had saved at least one win when killed: $interrupted"
echo "half-written saves: $half, saves reported done and lost: $lost"
echo "wins in the database at the end: ${final#ok }"
printf 'seconds: %.1f\n' "$(echo "$ended - $started" | bc)"
[[ $half -eq 0 && $lost -eq 0 ]]
