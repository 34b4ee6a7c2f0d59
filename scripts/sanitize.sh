#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checked builds: the core and CLI tests under AddressSanitizer +
# UndefinedBehaviorSanitizer (build-asan/), and the window's run session
# (the gui_run_session test, the session without a window, since Qt's own
# threads are not instrumented) under ThreadSanitizer (build-tsan/). Any
# report fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXORBIA_SANITIZE=address,undefined -DVEXORBIA_GUI=OFF -DVEXORBIA_BENCH=OFF > /dev/null
cmake --build "$root/build-asan" -j "$jobs"
# An address-space limit leaves no room for AddressSanitizer's shadow
# memory; the two tests under one run in the plain build only, and so do
# the cluster recipes, whose daemons are not ours.
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs" \
  -E '^(SystemState.AllocationFailureIsItsOwnError|ResizeWithoutRoom.KeepsTheOldBodies|cluster_recipes)$')

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXORBIA_SANITIZE=thread -DVEXORBIA_BENCH=OFF > /dev/null
cmake --build "$root/build-tsan" -j "$jobs" --target gui_run_session_test
(cd "$root/build-tsan" && ctest --output-on-failure -R '^gui_run_session$')
