#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the page with emscripten into build-web/ (the core only, no Qt) and
# runs its tests in headless Chromium against the native command-line tool,
# which comes from build/ (scripts/test.sh) or is built into build-web/native.
# Skipped, with a message, when emscripten, node-pako, chromium or npm is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
missing=()
command -v emcmake > /dev/null || missing+=(emscripten)
command -v chromium > /dev/null || missing+=(chromium)
command -v npm > /dev/null || missing+=(npm)
[ -e /usr/share/nodejs/pako/dist/pako.esm.mjs ] || missing+=(node-pako)
if [ ${#missing[@]} -gt 0 ]; then
  echo "web tests skipped: ${missing[*]} not installed (scripts/deps.sh installs them)"
  exit 0
fi
# Debian's emscripten finds its acorn here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${JOBS:-2}
cli=$root/build/cli/vexorbia-cli
if [ ! -x "$cli" ]; then
  cmake -S "$root" -B "$root/build-web/native" -DVEXORBIA_GUI=OFF -DVEXORBIA_TESTS=OFF \
    -DVEXORBIA_BENCH=OFF > /dev/null
  cmake --build "$root/build-web/native" -j "$jobs" --target vexorbia-cli
  cli=$root/build-web/native/cli/vexorbia-cli
fi
emcmake cmake -S "$root" -B "$root/build-web" -DVEXORBIA_WEB=ON -DCMAKE_BUILD_TYPE=Release -DVEXORBIA_TESTS=ON \
  -DVEXORBIA_CLI="$cli" > /dev/null
cmake --build "$root/build-web" -j "$jobs"
if ! npm ci --prefix "$root/build-web/node" --no-audit --no-fund --loglevel=error; then
  echo "web tests skipped: npm ci could not install puppeteer-core"
  exit 0
fi
cd "$root/build-web"
ctest --output-on-failure --no-tests=error "$@"
