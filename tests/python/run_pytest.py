# SPDX-License-Identifier: MIT
"""Runs pytest on the given arguments; exits 77 (ctest's skip) when this
Python has no pytest, saying so."""
import sys

try:
    import pytest
except ImportError:
    print(f"SKIP: {sys.executable} has no pytest (Debian's python3-pytest)")
    sys.exit(77)

sys.exit(pytest.main(sys.argv[1:]))
