#!/usr/bin/env bash
# Runs one test on its own X display and its own D-Bus session, so window tests can run in
# parallel without seeing each other's windows or bus names.
#   isolated-session.sh [--keyring] [--wm] COMMAND ARGS...
# --keyring also starts gnome-keyring with an unlocked login keyring inside a private HOME.
# --wm also runs openbox on the display, for tests that need maximise, full screen or stacking.
set -euo pipefail

if [ "${1:-}" = "--inner" ]; then
  shift
  if [ "${1:-}" = "--keyring" ]; then
    shift
    # The daemon keeps its keyrings under XDG_DATA_HOME, which points into the private HOME.
    eval "$(printf 'narvo-test' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
    export GNOME_KEYRING_CONTROL
    for _ in $(seq 50); do
      busctl --user status org.freedesktop.secrets >/dev/null 2>&1 && break
      gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true && break
      sleep 0.1
    done
  fi
  exec "$@"
fi

keyring=""
wm=""
while :; do
  case "${1:-}" in
    --keyring) keyring="--keyring"; shift ;;
    --wm) wm=1; shift ;;
    *) break ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/narvo-session.XXXXXX")
xpid=""
wmpid=""
cleanup() {
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null && wait "$wmpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd lets the server pick a free display number itself: no races between tests.
# -noreset: when its last client goes the server would reset, and a program connecting during
# the reset is refused ("cannot open display"), as happens to runs launched one after another.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
if ! read -r -t 30 display <"$work/display"; then
  echo "isolated-session: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory LIBGL_ALWAYS_SOFTWARE=1
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

if [ -n "$wm" ]; then
  # Openbox runs the --startup command once it manages the screen; the file marks that moment.
  openbox --sm-disable --startup "touch '$work/wm-ready'" >"$work/openbox.log" 2>&1 &
  wmpid=$!
  for _ in $(seq 100); do
    [ -e "$work/wm-ready" ] && break
    kill -0 "$wmpid" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -e "$work/wm-ready" ]; then
    echo "isolated-session: openbox did not start" >&2
    cat "$work/openbox.log" >&2
    exit 1
  fi
fi

set +e
dbus-run-session -- "$0" --inner $keyring "$@"
status=$?
set -e
exit $status
