#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${NARVO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNARVO_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target narvo
exec "$build/bundle/narvo" "$@"
