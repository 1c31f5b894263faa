#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${NARVO_BUILD_DIR:-build}
./scripts/configure.sh "$build"
cmake --build "$build" --parallel "$(nproc)" --target narvo
exec "$build/bundle/narvo" "$@"
