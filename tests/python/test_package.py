# SPDX-License-Identifier: MIT
"""The package as users get it: the stub names what the module has, `cmake
--install` puts a working package into the prefix's Python folder, and the
examples of docs/python.md run (the plot only with matplotlib)."""
import ast
import os
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import vexorbia
from conftest import EXAMPLES

STUB = pathlib.Path(vexorbia.__file__).with_name("__init__.pyi")


def public(names):
    return {n for n in names if not n.startswith("_") or n == "_repr_png_"}


def test_the_stub_names_what_the_module_has():
    tree = ast.parse(STUB.read_text())
    classes = {c.name: c for c in tree.body if isinstance(c, ast.ClassDef)}
    functions = {f.name for f in tree.body if isinstance(f, ast.FunctionDef)}
    assert functions | set(classes) == set(vexorbia.__all__)
    for name in ("System", "Run"):
        stubbed = {n.name for n in classes[name].body if isinstance(n, ast.FunctionDef)}
        stubbed |= {n.target.id for n in classes[name].body if isinstance(n, ast.AnnAssign)}
        have = public(dir(getattr(vexorbia, name))) - public(dir(object))
        assert public(stubbed) == have, name


def test_cmake_install_puts_the_package_in_the_prefixs_python_folder(tmp_path):
    build, cmake = os.environ.get("VEXORBIA_BUILD"), os.environ.get("VEXORBIA_CMAKE")
    if not build or not cmake:
        pytest.skip("VEXORBIA_BUILD and VEXORBIA_CMAKE are not set: run these tests through ctest")
    subprocess.run([cmake, "--install", build, "--prefix", tmp_path, "--component", "python"],
                   check=True, capture_output=True)
    (site,) = tmp_path.glob("lib/python3.*/dist-packages")
    assert sorted(p.name for p in (site / "vexorbia").iterdir() if p.suffix != ".so") == [
        "__init__.py", "__init__.pyi", "py.typed"]
    code = "import vexorbia; print(vexorbia.__file__); print(vexorbia.builtin().run().steps)"
    p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                       env={**os.environ, "PYTHONPATH": str(site)}, cwd=tmp_path)
    assert p.stdout.splitlines() == [str(site / "vexorbia" / "__init__.py"), "3640"]


def doc_blocks():
    doc = (EXAMPLES.parent / "docs" / "python.md").read_text()
    return re.findall(r"^```python\n(.*?)^```", doc, re.S | re.M)


@pytest.fixture(scope="module")
def worked_example(tmp_path_factory):
    """The namespace and folder of the docs' examples run in turn, but the plot."""
    folder = tmp_path_factory.mktemp("doc")
    (folder / "examples").symlink_to(EXAMPLES)
    cwd = os.getcwd()
    os.chdir(folder)
    namespace = {}
    try:
        for block in doc_blocks():
            if "matplotlib" not in block:
                exec(compile(block, "docs/python.md", "exec"), namespace)
    finally:
        os.chdir(cwd)
    return namespace, folder


def test_the_worked_example_runs(worked_example):
    namespace, folder = worked_example
    drifts = namespace["drifts"]
    assert all(a < b for a, b in zip(drifts, drifts[1:]))  # a longer step drifts more
    assert (folder / "inner-planets.png").read_bytes() == namespace["run"].png()
    drift = np.asarray(namespace["energy"]["drift"])
    assert drift[0] == 0 and f"{drift[-1]:.1e}" == "2.2e-03"  # as the text says


def test_the_worked_example_plots(worked_example, monkeypatch):
    monkeypatch.setenv("MPLBACKEND", "Agg")  # read when matplotlib is imported
    pytest.importorskip("matplotlib", reason="the plot needs python3-matplotlib")
    namespace, _ = worked_example
    plots = [b for b in doc_blocks() if "matplotlib" in b]
    assert plots
    for block in plots:
        exec(compile(block, "docs/python.md", "exec"), namespace)
    assert namespace["ax"].get_lines()[0].get_ydata().tolist() == namespace["drifts"]
