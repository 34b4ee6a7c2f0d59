# SPDX-License-Identifier: MIT
"""What the Python module's tests share: the CLI beside the module (ctest
passes VEXORBIA_CLI, VEXORBIA_EXAMPLES, VEXORBIA_BUILD and VEXORBIA_CMAKE),
a way to run it, and the systems both are run on."""
import os
import pathlib
import subprocess

import numpy as np
import pytest

CLI = os.environ.get("VEXORBIA_CLI", "")
EXAMPLES = pathlib.Path(os.environ.get("VEXORBIA_EXAMPLES", ""))

# Small systems that reach the run's other ends: text of a system file each.
SMALL_SYSTEMS = {
    # Three bodies on a line, the middle one without mass (inactive, never drawn).
    "line-with-massless": "0.961 3 3600 500 4e11 4e11 0\r\n"
                          "2e30 0 0 0 0 0 0\r\n0 1e11 0 0 0 30000 0\r\n"
                          "6e24 -1.5e11 0 0 0 -30000 1000\r\n30 20 10\r\n",
    # Two bodies on top of each other: no pull between them, nothing moves.
    "on-top": "0.961 2 1 10 4e11 4e11 0\r\n1e30 0 0 0 0 0 0\r\n1e30 0 0 0 0 0 0\r\n0 0 0\r\n",
    # The pull overflows in the first step: "Floating point overflow".
    "overflow": "0.961 2 1000 100 4e11 4e11 0\r\n1e300 0 0 0 0 0 0\r\n"
                "1e300 1 0 0 0 0 0\r\n0 0 0\r\n",
    # A mass that is not a number: "Invalid floating point operation".
    "nan-mass": "0.961 2 8640 100 4e11 4e11 0\r\n2e30 0 0 0 0 0 0\r\n"
                "+NAN 1.5e11 0 0 0 30000 0\r\n-45 -45 0\r\n",
    # A body faster than light, switched off by the light-speed test.
    "faster-than-light": "0.961 3 10 100 4e11 4e11 0\r\n1e30 0 0 0 0 0 0\r\n"
                         "1e24 1e11 0 0 0 3.1e8 0\r\n5e20 5e10 0 0 0 0 0\r\n30 20 10\r\n",
    # A time step below a second, and a fractional number of steps.
    "short-steps": "0.961 2 0.5 1000.5 4e6 4e6 0\r\n6e24 0 0 0 0 0 0\r\n"
                   "7e22 3.8e6 0 0 0 10000 0\r\n10 0 350\r\n",
    # No bodies at all.
    "empty": "0.961 0 10 100 4e11 4e11 0\r\n0 0 0\r\n",
}


def run_cli(*args, check=True):
    """vexorbia-cli with these arguments; the finished process (text)."""
    if not CLI:
        pytest.skip("VEXORBIA_CLI is not set: run these tests through ctest")
    p = subprocess.run([CLI, *map(str, args)], capture_output=True, text=True)
    if check and p.returncode not in (0, 1):
        raise AssertionError(f"vexorbia-cli {' '.join(map(str, args))}: exit {p.returncode}: "
                             f"{p.stderr}")
    return p


def cli_state(text):
    """The --state lines as (active, positions, velocities)."""
    rows = [line.split() for line in text.splitlines() if line.startswith("body ")]
    active = np.array([r[2] == "1" for r in rows], dtype=bool)
    values = np.array([[float(v) for v in r[3:9]] for r in rows], dtype=np.float64).reshape(-1, 6)
    return active, values[:, :3], values[:, 3:]


def same_bits(a, b):
    """Whether two float64 arrays hold the same bit patterns (NaNs compared as
    NaN, since the CLI's text keeps no NaN payload)."""
    a, b = np.asarray(a, np.float64), np.asarray(b, np.float64)
    if a.shape != b.shape:
        return False
    nan = np.isnan(a)
    return bool(np.array_equal(nan, np.isnan(b)) and
                np.array_equal(a[~nan].view(np.uint64), b[~nan].view(np.uint64)))


# Every system the runs are compared on: the built-in one, the examples and
# the small systems above.
SYSTEMS = ["builtin"] + sorted(p.stem for p in EXAMPLES.glob("*.ssf")) + list(SMALL_SYSTEMS)


def system_path(name, folder):
    """The file of a system of SYSTEMS (None for the built-in one)."""
    if name == "builtin":
        return None
    if name in SMALL_SYSTEMS:
        path = folder / f"{name}.ssf"
        path.write_bytes(SMALL_SYSTEMS[name].encode())
        return path
    return EXAMPLES / f"{name}.ssf"
