#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Vexorbia need,
# those that are missing only. Runs apt-get as root (through sudo if needed).
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libpng-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick fonts-dejavu-core fonts-liberation
  clang libclang-rt-14-dev llvm  # fuzz targets: libFuzzer, llvm-symbolizer
)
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
