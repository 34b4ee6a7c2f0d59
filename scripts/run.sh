#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Vexorbia (without its tests) and starts it: the window where there
# is a display, otherwise the built-in system is run headless and drawn to
# a PNG. Installs only the packages that building and running need.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXORBIA_TESTS=OFF -DVEXORBIA_BENCH=OFF > /dev/null
cmake --build "$root/build" -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$root/build/app/vexorbia" ]; then
  exec "$root/build/app/vexorbia" "$@"
fi
out="$root/build/vexorbia-default.png"
"$root/build/cli/vexorbia-cli" run --png "$out"
echo "No display: ran the built-in system headless; the picture is in $out"
