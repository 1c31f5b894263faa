#!/usr/bin/env bash
# The player on loopback stand-ins, to try the whole journey on one machine: a generated
# Xtream-style server (narvo-fake-xtream: 20,000 live channels, 60,000 movies, 8,000 series, a
# guide, and posters from a picture host of its own) and a stand-in of the account backend
# (narvo-fake-backend: one demo user, QR and e-mail flows that answer at once), both on
# 127.0.0.1, then the player pointed at them with a data folder of its own. Nothing reaches the
# network and nothing in your own data folder is read or changed.
#
#   ./scripts/demo.sh                      a fresh demo folder, removed when the player exits
#   NARVO_DEMO_DIR=~/narvo-demo ./scripts/demo.sh
#                                          a kept folder: a second run starts signed in, with the
#                                          catalogue cached (the stand-ins keep their ports)
#   NARVO_DEMO_SIZE=small ./scripts/demo.sh   a small catalogue (600 live, 2,000 movies, 300 series)
#   NARVO_DEMO_XTREAM_PORT=N, NARVO_DEMO_IMAGE_PORT=N, NARVO_DEMO_BACKEND_PORT=N
#                                          the ports of the Xtream stand-in, its picture host and
#                                          the backend stand-in (default: any free one)
#   NARVO_BUILD_DIR=DIR                    the build folder (default build/); one that is already
#                                          configured is only brought up to date, and a read-only
#                                          one is used as it is
#   NARVO_DEMO_SKIP_BUILD=1                skip the dependency check and the build
# Request logs: <demo folder>/xtream.log and backend.log.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NARVO_BUILD_DIR:-build}
targets=(narvo narvo_app narvo_assets narvo-fake-xtream narvo-fake-backend)
programs=("$build/bundle/narvo" "$build/tests/support/narvo-fake-xtream" "$build/tests/support/narvo-fake-backend")

built() {
  local p
  for p in "${programs[@]}"; do [ -x "$p" ] || return 1; done
}
# Tried, not read from the mode bits: a read-only mount refuses even root.
writable() {
  local probe="$1/.narvo-demo-probe.$$"
  (: >"$probe") 2>/dev/null || return 1
  rm -f "$probe"
}

if [ -z "${NARVO_DEMO_SKIP_BUILD:-}" ]; then
  if [ -d "$build" ] && ! writable "$build"; then
    built || { echo "demo: $build is read-only and lacks the player or a stand-in" >&2; exit 1; }
    echo "demo: $build is read-only; running the programs it holds as they are"
  else
    # The stand-ins are built with the tests. A configured build is not configured again: ninja
    # re-runs cmake by itself when a CMake file changed, and a current build does nothing.
    if [ ! -f "$build/build.ninja" ] || ! grep -qx 'NARVO_BUILD_TESTS:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
      ./scripts/install-deps.sh
      ./scripts/configure.sh "$build"
    fi
    cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
  fi
fi
built || { echo "demo: $build lacks the player or a stand-in; build them first" >&2; exit 1; }

if [ -n "${NARVO_DEMO_DIR:-}" ]; then
  demo=$NARVO_DEMO_DIR
  keep=1
else
  demo=$(mktemp -d "${TMPDIR:-/tmp}/narvo-demo.XXXXXX")
  keep=""
fi
mkdir -p "$demo/data" "$demo/config" "$demo/cache" "$demo/downloads" "$demo/keyring"
chmod 700 "$demo"
# Downloads go to the demo folder too, not to your own download folder.
echo "XDG_DOWNLOAD_DIR=\"$demo/downloads\"" >"$demo/config/user-dirs.dirs"

xtream_pid=""
backend_pid=""
stop_stand_ins() {
  [ -n "$xtream_pid" ] && kill "$xtream_pid" 2>/dev/null && wait "$xtream_pid" 2>/dev/null
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null && wait "$backend_pid" 2>/dev/null
  [ -z "$keep" ] && rm -rf "$demo"
  return 0
}
trap stop_stand_ins EXIT
trap 'exit 130' INT TERM

# Two minutes of a test picture with a tone: every movie and episode plays it.
if [ ! -s "$demo/movie.mp4" ]; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=640x360:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 120 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
    -c:a aac -b:a 96k -movflags +faststart "$demo/movie.mp4"
fi

# A minute of a moving picture with a tone as MPEG-TS: every live channel sends it, looped at
# its own pace, so live TV plays as a real channel would.
if [ ! -s "$demo/live.ts" ]; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=640x360:rate=25" \
    -f lavfi -i "sine=frequency=660:sample_rate=48000" -t 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 \
    -c:a aac -b:a 96k -f mpegts "$demo/live.ts"
fi

# The first line a stand-in prints names its address ("listening http://127.0.0.1:N").
wait_for_line() {
  local file=$1 word=$2 pid=$3
  for _ in $(seq 600); do
    line=$(grep -m1 "^$word " "$file" 2>/dev/null || true)
    [ -n "$line" ] && { echo "${line#"$word "}"; return 0; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "demo: a stand-in did not start:" >&2
  cat "$file" "${file%.out}.log" >&2 2>/dev/null || true
  return 1
}

# A kept folder keeps the stand-ins' ports: the stored source and the cached picture addresses
# name them. A port given in the environment comes first.
xtream_port=0
image_port=0
backend_port=0
[ -s "$demo/ports" ] && read -r xtream_port image_port backend_port <"$demo/ports"
xtream_port=${NARVO_DEMO_XTREAM_PORT:-${xtream_port:-0}}
image_port=${NARVO_DEMO_IMAGE_PORT:-${image_port:-0}}
backend_port=${NARVO_DEMO_BACKEND_PORT:-${backend_port:-0}}

case "${NARVO_DEMO_SIZE:-full}" in
  small) sizes=(--live 600 --vod 2000 --series 300 --guide-programmes 7200) ;;
  *) sizes=(--live 20000 --vod 60000 --series 8000 --live-categories 40 --vod-categories 36 --series-categories 18
            --guide-programmes 240000) ;;
esac
# The guide starts at the last full hour, so now and next are filled whatever the day.
guide_start=$(( $(date +%s) / 3600 * 3600 ))
"$build/tests/support/narvo-fake-xtream" "${sizes[@]}" --guide-start "$guide_start" --port "$xtream_port" \
  --image-host --image-port "$image_port" --media "$demo/movie.mp4" --live-media "$demo/live.ts" --account demo:demo-pass --log \
  >"$demo/xtream.out" 2>"$demo/xtream.log" &
xtream_pid=$!
"$build/tests/support/narvo-fake-backend" --state "$demo/backend-state.json" --port "$backend_port" --log \
  >"$demo/backend.out" 2>"$demo/backend.log" &
backend_pid=$!
xtream_url=$(wait_for_line "$demo/xtream.out" listening "$xtream_pid")
image_url=$(wait_for_line "$demo/xtream.out" images "$xtream_pid")
backend_url=$(wait_for_line "$demo/backend.out" listening "$backend_pid")
echo "${xtream_url##*:} ${image_url##*:} ${backend_url##*:}" >"$demo/ports"

cat <<EOF
Narvo demo on loopback stand-ins (nothing here is a real service)
  demo folder   $demo${keep:+ (kept)}
  backend       $backend_url
  sign in with  e-mail demo@example.org   password Demo-pass1
  source to add server $xtream_url   user demo   password demo-pass
EOF

# A session bus of its own with a keyring of its own (unlocked, kept in the demo folder): the
# demo neither meets a player you already run (one instance per bus) nor writes into your keyring.
XDG_DATA_HOME="$demo/data" XDG_CONFIG_HOME="$demo/config" XDG_CACHE_HOME="$demo/cache" \
  NARVO_BACKEND_URL="$backend_url" dbus-run-session -- sh -c \
  'eval "$(printf narvo-demo | gnome-keyring-daemon --unlock --components=secrets --control-directory="$1" 2>/dev/null)"
   shift; exec "$0" "$@"' "$build/bundle/narvo" "$demo/keyring" "$@" || status=$?
exit "${status:-0}"
