#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the core, the CLI and their tests with the portable extended
# arithmetic (no window, no benchmarks) into build-portable/ and runs every
# test: the golden bit patterns and scenarios must come out as with the x87.
# Usage: scripts/portable-test.sh [CTEST ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-portable
"$root/scripts/deps.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXORBIA_ARITHMETIC=portable \
  -DVEXORBIA_GUI=OFF -DVEXORBIA_TESTS=ON -DVEXORBIA_BENCH=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@"
