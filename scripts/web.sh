#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the page needs (emscripten), builds it into build-web/site/
# and serves it on http://127.0.0.1:8080/ (PORT to change it) until Ctrl+C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v emcmake > /dev/null || [ ! -e /usr/share/nodejs/pako/dist/pako.esm.mjs ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends emscripten node-pako cmake make python3
fi
# Debian's emscripten finds its acorn here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S "$root" -B "$root/build-web" -DVEXORBIA_WEB=ON -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build-web" -j "$(nproc)"
port=${PORT:-8080}
echo "Vexorbia: http://127.0.0.1:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/build-web/site"
