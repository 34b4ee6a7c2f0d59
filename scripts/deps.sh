#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages Vexorbia needs, those that are missing only:
# "run" for building and running the programs, "test" (the default) for the
# tests and benchmarks too. Runs apt-get as root (through sudo if needed).
# Usage: deps.sh [run|test]
set -euo pipefail
run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  qt6-charts-dev libqt6opengl6-dev  # the window's "Energy over time..." chart
  libpng-dev libcli11-dev nlohmann-json3-dev
  help2man  # the man pages, made from the programs' --help
  fonts-liberation
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev  # libmpfr-dev: sine and cosine checks
  xvfb xdotool imagemagick fonts-dejavu-core
  desktop-file-utils shared-mime-info appstream
  clang libclang-rt-14-dev llvm  # fuzz targets: libFuzzer, llvm-symbolizer
  clang-format  # the house test: the layout of .clang-format
  parallel slurm-wlm munge  # the scale-out recipes of docs/sweeps.md, run for real
  pybind11-dev python3-dev python3-numpy python3-pytest  # the Python module
  emscripten node-pako chromium  # the page's module, its deflate, and its tests in a browser (npm comes with Node)
)
case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
