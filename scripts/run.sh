#!/usr/bin/env bash
# Builds Vexorbia and starts it: the window where there is a display,
# otherwise the built-in system is run headless and drawn to a PNG.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$root/build" -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$root/build/app/vexorbia" ]; then
  exec "$root/build/app/vexorbia" "$@"
fi
out="$root/build/vexorbia-default.png"
"$root/build/cli/vexorbia-cli" run --png "$out"
echo "No display: ran the built-in system headless; the picture is in $out"
