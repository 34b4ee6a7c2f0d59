#!/usr/bin/env bash
# Builds Vexorbia with its tests and runs every one of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXORBIA_TESTS=ON -DVEXORBIA_BENCH=ON > /dev/null
cmake --build "$root/build" -j "$(nproc)"
cd "$root/build"
ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@"
