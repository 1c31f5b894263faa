#!/bin/sh
# Runs the decoding, cache, mirror, trending match, search, playlist, guide, player, start-up,
# poster grid and catalogue-page scroll benchmarks one after another, each with its anchors
# measured in the same run, and sums up the goals they met and missed.
# Usage: bench/run.sh [build-folder]   (default: build; the programs are built first, 3 jobs)
# Not part of the test suite: the figures depend on the machine and on what else runs on it.
set -u
build=${1:-build}
benches="catalogue_body_bench catalogue_decode_bench persistent_cache_bench content_database_bench trending_match_bench catalog_index_bench m3u_bench epg_bench player_bench startup_bench poster_grid_bench catalogue_page_scroll_bench"
cmake --build "$build" --parallel 3 --target $benches simdjson_walk_baseline xmltv_reader_baseline narvo-fake-xtream narvo-m3u-dump >/dev/null || exit 2
log=$(mktemp)
status=0
for b in $benches; do
  printf '== %s\n' "$b" | tee -a "$log"
  if [ "$b" = startup_bench ]; then
    # Its own display, session bus and unlocked keyring, as a desktop start has.
    tests/support/isolated-session.sh --keyring "$build/bench/$b" 2>&1 | tee -a "$log" || status=1
  elif [ "$b" = catalogue_page_scroll_bench ] || [ "$b" = poster_grid_bench ]; then
    # Real wheel and pointer events want a window manager and a display of their own.
    tests/support/isolated-session.sh --wm "$build/bench/$b" 2>&1 | tee -a "$log" || status=1
  elif [ "$b" = player_bench ]; then
    # A 1920 x 1080 screen of its own: its window and mpv's side by side, read back by pixels.
    tests/support/isolated-session.sh "$build/bench/$b" 2>&1 | tee -a "$log" || status=1
  else
    "$build/bench/$b" 2>&1 | tee -a "$log" || status=1
  fi
done
echo "== summary"
grep -E '^== |^goal |TARGET MISSED|all (goals|targets) met' "$log"
printf 'goals met: %s, missed: %s (plus any line reading "TARGET MISSED" above)\n' \
  "$(grep -c '^goal .* met$' "$log")" "$(grep -c '^goal .* missed$' "$log")"
# A pipe's status is tee's: the misses are read from the log instead.
grep -qE '^goal .*missed$|TARGET MISSED' "$log" && status=1
rm -f "$log"
exit $status
