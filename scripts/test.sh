#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Vexorbia with its tests and runs every one of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test
# The Python module and its tests, with Debian's Python (a python3 first on
# the PATH may lack NumPy), when pybind11, Python's headers and NumPy are there.
python=(-DVEXORBIA_PYTHON=OFF)
if [ -f /usr/lib/cmake/pybind11/pybind11Config.cmake ] && /usr/bin/python3 -c \
  "import numpy, os, sysconfig; assert os.path.exists(sysconfig.get_paths()['include'] + '/Python.h')" 2>/dev/null; then
  python=(-DVEXORBIA_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3)
else
  echo "test.sh: the Python module and its tests are skipped: needs pybind11-dev, python3-dev and python3-numpy"
fi
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXORBIA_TESTS=ON -DVEXORBIA_BENCH=ON "${python[@]}" > /dev/null
cmake --build "$root/build" -j "$(nproc)"
cd "$root/build"
ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@"
