#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a fixed time, all at once, starting from its seed
# corpus in corpus/<name> (left untouched: new inputs go to the run's own folder). Fails when any
# target finds a crash, a sanitizer error, a leak, a time-out or a broken property; the input
# that showed it is kept in the run's folder (crash-*, leak-*, timeout-*).
#   tests/fuzz/run.sh [seconds] [name ...] [name=seconds ...]
# Default: 30 s, every target. A name alone picks the targets to run; name=seconds only gives
# that target its own time (the run lasts as long as its longest target).
# Extra libFuzzer flags go in NARVO_FUZZ_FLAGS (for example "-max_len=65536").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${NARVO_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-30}
shift $(( $# > 0 ? 1 : 0 ))
names=()
declare -A own_seconds=()
for arg in "$@"; do
  if [[ $arg == *=* ]]; then
    [[ ${arg#*=} =~ ^[0-9]+$ ]] || { echo "fuzz: not a number of seconds: $arg" >&2; exit 2; }
    own_seconds[${arg%%=*}]=${arg#*=}
  else
    names+=("$arg")
  fi
done
for name in "${!own_seconds[@]}"; do
  [ -d "$here/corpus/$name" ] || { echo "fuzz: no target $name" >&2; exit 2; }
done
if [ ${#names[@]} -eq 0 ]; then
  for dir in "$here"/corpus/*/; do names+=("$(basename "$dir")"); done
fi

NARVO_FUZZ_BUILD_DIR=$build "$here/build.sh"

runs=$build/fuzz-runs/$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$runs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for name in "${names[@]}"; do
  target=$build/tests/fuzz/fuzz_$name
  [ -x "$target" ] || { echo "fuzz: no target $name" >&2; exit 2; }
  mkdir -p "$runs/$name/corpus"
  time_limit=${own_seconds[$name]:-$seconds}
  # shellcheck disable=SC2086
  (cd "$runs/$name" && exec "$target" -max_total_time="$time_limit" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="$runs/$name/" ${NARVO_FUZZ_FLAGS:-} \
     "$runs/$name/corpus" "$here/corpus/$name" >"$runs/$name/log" 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FINDING; failed=1; fi
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$runs/$name/log" | tail -1 || true)
  printf 'fuzz %-18s %-8s %s\n' "$name" "$status" "${done_line:-(no summary)}"
  if [ "$status" != ok ]; then
    grep -E 'ERROR|SUMMARY|property broken|artifact|Test unit written' "$runs/$name/log" | head -20 || true
  fi
done
echo "fuzz: logs and new inputs in $runs"
exit $failed
