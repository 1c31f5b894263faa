#!/usr/bin/env bash
# Configures the build folder $1 with the one set of settings run.sh, test.sh and demo.sh share,
# so that running one after another never flips the cache and rebuilds: the tests are always
# configured, and run.sh builds only the player's target.
set -euo pipefail
cmake -S "$(dirname "$0")/.." -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNARVO_BUILD_TESTS=ON
