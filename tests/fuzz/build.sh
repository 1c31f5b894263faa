#!/usr/bin/env bash
# Configures and builds the fuzz targets in a clang build of their own (never the g++ build):
# clang 14 with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer on every target.
#   NARVO_FUZZ_BUILD_DIR  the build folder (default build-fuzz)
#   NARVO_JOBS            build parallelism (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${NARVO_FUZZ_BUILD_DIR:-$root/build-fuzz}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNARVO_BUILD_TESTS=OFF -DNARVO_FUZZ=ON
fi
cmake --build "$build" --parallel "${NARVO_JOBS:-3}" --target fuzz_all
