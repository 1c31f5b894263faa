#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${NARVO_BUILD_DIR:-build}
jobs=${NARVO_JOBS:-$(nproc)}
./scripts/configure.sh "$build"
cmake --build "$build" --parallel "$jobs"
# Window tests start their own Xvfb and D-Bus session (tests/support/isolated-session.sh).
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
