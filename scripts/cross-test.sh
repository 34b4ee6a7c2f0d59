#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The portable arithmetic on ARM64 for real: installs the cross compiler,
# qemu-user and the arm64 libraries, cross-builds the core, the CLI and the
# core's tests (no window) into build-cross/aarch64, runs the tests under
# qemu-aarch64, and checks that the ARM64 CLI writes the very bytes the x86
# CLI (x87 arithmetic) writes for the built-in system and every example:
# drawing log, state, PNG, SVG and trace. About 4 minutes on 2 cores.
# Under qemu the core's tests run at -O3 only and without four file tests
# that have no arithmetic and that qemu cannot hold (an endless FIFO,
# minutes of emulated parsing; an address-space limit, which qemu-user does
# not apply; children that become another user, which spin under it); the
# CLI's own tests run in the x86 builds, and its outputs are compared here
# instead.
# Usage: scripts/cross-test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-cross
jobs=$(nproc)

# What is missing of the cross packages, installed as root.
packages=(g++-aarch64-linux-gnu qemu-user libpng-dev:arm64 zlib1g-dev:arm64 libgtest-dev:arm64
          libmpfr-dev:arm64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx arm64 || "${sudo_cmd[@]}" dpkg --add-architecture arm64
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
export QEMU_LD_PREFIX=/usr/aarch64-linux-gnu

cmake -S "$root" -B "$build/aarch64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXORBIA_GUI=OFF -DVEXORBIA_BENCH=OFF \
  -DVEXORBIA_TESTS=ON > /dev/null
cmake --build "$build/aarch64" -j "$jobs" --target vexorbia-cli extended_tests core_tests golden_O3native
# The x86 CLI: the README's test build when it has the x87 arithmetic (as in
# CI, where it has just been built), else one of its own.
x86=$root/build
if ! grep -qx 'VEXORBIA_ARITHMETIC:STRING=x87' "$x86/CMakeCache.txt" 2> /dev/null; then
  x86=$build/x86
  cmake -S "$root" -B "$x86" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXORBIA_GUI=OFF \
    -DVEXORBIA_BENCH=OFF -DVEXORBIA_TESTS=OFF > /dev/null
fi
cmake --build "$x86" -j "$jobs" --target vexorbia-cli

# The tests under qemu and every CLI run at once (qemu is single-threaded),
# then their verdicts in order.
arm() { qemu-aarch64 "$@"; }
tests=(extended_tests
       "core_tests --gtest_filter=-SystemFileDir.EndlessInputs*:SystemFileDir.OutOfMemory*:AtomicFileDir.AbandonedOrFailedWrites*:AtomicFileDir.ReadOnlyFileIsRefused*"
       golden_O3native)
pids=()
for t in "${tests[@]}"; do
  # shellcheck disable=SC2086 # the filter is a word of its own
  set -- $t
  (cd "$build/aarch64/tests" && arm "./$1" "${@:2}" --gtest_brief=1 > "$1.log" 2>&1) &
  pids+=($!)
done

# Each CLI's outputs for a system, written in its own folder under the same
# names, so that the trace's sidecar (which names the command line) is the
# same in both.
outputs() { # OUTDIR CLI... [FILE]
  local out=$1
  shift
  mkdir -p "$out"
  (cd "$out" && "$@" --log log.txt --trace trace.csv --png picture.png --svg picture.svg \
    --state > state.txt 2> stderr.txt) || echo "exit $?" >> "$out/stderr.txt"
}
compare="$build/compare"
rm -rf "$compare"
systems=(built-in "$root"/examples/*.ssf)
for system in "${systems[@]}"; do
  name=$(basename "$system" .ssf)
  file=()
  [ "$system" = built-in ] || file=("$system")
  outputs "$compare/x86/$name" "$x86/cli/vexorbia-cli" run "${file[@]}" &
  outputs "$compare/arm64/$name" arm "$build/aarch64/cli/vexorbia-cli" run "${file[@]}" &
done

status=0
for k in "${!tests[@]}"; do
  t=${tests[$k]%% *}
  if wait "${pids[$k]}"; then
    echo "ARM64 $t: $(grep -E '^\[  PASSED' "$build/aarch64/tests/$t.log")"
  else
    echo "ARM64 $t: FAILED, see $build/aarch64/tests/$t.log"
    status=1
  fi
done
wait
for system in "${systems[@]}"; do
  name=$(basename "$system" .ssf)
  if diff -r "$compare/x86/$name" "$compare/arm64/$name" > /dev/null; then
    echo "ARM64 CLI, $name: log, state, PNG, SVG, trace and its sidecar the same bytes as on x86"
  else
    echo "ARM64 CLI, $name: DIFFERENT from x86 ($(diff -rq "$compare/x86/$name" "$compare/arm64/$name" | tr '\n' ' '))"
    status=1
  fi
done
exit $status
