# SPDX-License-Identifier: MIT
"""The module's runs against the CLI's: the final state and the energy over
time to the bit, and the picture, trace, SVG and drawing log to the byte, for
every system of the table and under other sizes, views, colours, thread
counts and sampling."""
import csv

import numpy as np
import pytest

import vexorbia
from conftest import EXAMPLES, SYSTEMS, cli_state, run_cli, same_bits, system_path

EXAMPLE_NAMES = {p.stem for p in EXAMPLES.glob("*.ssf")}


def both_runs(name, folder, cli_args=(), **run_args):
    """The CLI's run (its state and files) and the module's, of one system."""
    path = system_path(name, folder)
    kinds = ("png", "svg", "trace") + (("log",) if run_args.get("log") else ())
    files = {k: folder / f"out.{k}" for k in kinds}
    args = ["run"] + ([path] if path else []) + ["--state"]
    for k, f in files.items():
        args += [f"--{k}", f]
    p = run_cli(*args, *cli_args)
    system = vexorbia.load(path) if path else vexorbia.builtin()
    return p, files, system.run(**run_args)


@pytest.mark.parametrize("name", SYSTEMS)
def test_a_run_is_the_clis_run(name, tmp_path):
    # The examples' drawing logs run to tens of MB: the small systems show it.
    p, files, r = both_runs(name, tmp_path, log=name not in EXAMPLE_NAMES)
    active, pos, vel = cli_state(p.stdout)
    assert same_bits(r.positions, pos) and same_bits(r.velocities, vel)
    assert r.active.tolist() == active.tolist()
    fault = p.stderr.strip() if p.returncode == 1 else None
    assert r.fault == fault
    assert (r.fault is None) == (r.fault_code == "none")
    assert r.png() == files["png"].read_bytes()
    assert r.svg() == files["svg"].read_text()
    if name not in EXAMPLE_NAMES:
        assert r.log() == files["log"].read_text()
    assert r.trace_csv() == files["trace"].read_text()


# Other ways to run, each the CLI's options beside the module's arguments.
VARIANTS = [
    (["--size", "320x200", "--colors"], dict(size=(320, 200), colors=True)),
    (["--set", "ox=10", "--set", "oy=-20", "--set", "oz=0x1e"], dict(view=(10, -20, "0x1e"))),
    (["--set", "ox=0", "--set", "oy=90", "--set", "oz=0", "--set", "xs=1e12", "--set", "ys=3e11"],
     dict(view=(0, 90, 0, 1e12, 3e11))),
    (["--threads", "3", "--every", "7", "--trace-format", "long"],
     dict(threads=3, every=7, trace_format="long")),
]


@pytest.mark.parametrize("name", ["builtin", "line-with-massless", "faster-than-light", "nan-mass"])
@pytest.mark.parametrize("cli_args, run_args", VARIANTS)
def test_the_run_arguments_are_the_clis_options(name, cli_args, run_args, tmp_path):
    p, files, r = both_runs(name, tmp_path, cli_args, **run_args)
    _, pos, vel = cli_state(p.stdout)
    assert same_bits(r.positions, pos) and same_bits(r.velocities, vel)
    assert r.png() == files["png"].read_bytes()
    assert r.svg() == files["svg"].read_text()
    assert r.trace_csv() == files["trace"].read_text()


def test_a_refused_run_is_reported_with_the_clis_message(tmp_path):
    path = tmp_path / "endless.ssf"
    path.write_bytes(b"0.961 2 10 +INF 4e11 4e11 0\r\n1e30 0 0 0 0 0 0\r\n"
                     b"1e24 1e11 0 0 0 0 0\r\n0 0 0\r\n")
    p = run_cli("run", path)
    r = vexorbia.load(path).run()
    assert p.returncode == 1
    assert p.stderr == f"vexorbia-cli: {r.fault}\n"
    assert (r.fault_code, r.steps, r.time_s) == ("refused", 0, 0.0)
    with pytest.raises(ValueError, match="refused"):
        r.trace_csv()
    with pytest.raises(ValueError, match="refused"):
        vexorbia.load(path).run(energy_trace=True).energy_trace()


def test_the_summary_and_energy_are_the_clis(tmp_path):
    path = system_path("faster-than-light", tmp_path)
    r = vexorbia.load(path).run()
    energy = run_cli("run", path, "--energy")
    assert r.energy()["report"] == energy.stdout
    assert r.energy()["warning"] == energy.stderr.splitlines(keepends=True)[0]
    assert r.energy()["switched_off"] == [2]
    assert r.summary_text() == run_cli("run", path, "--summary").stdout


# Every system at the trace's default spacing, and other spacings: every
# step, one that does not divide the steps, one beyond them (step 0 and the
# last only) and one of a run with a fractional number of steps.
ENERGY_CASES = ([(name, None) for name in SYSTEMS]
                + [("builtin", 1), ("builtin", 7), ("builtin", 5000), ("short-steps", 3)])


@pytest.mark.parametrize("name, every", ENERGY_CASES)
def test_the_energy_trace_is_the_clis(name, every, tmp_path):
    path = system_path(name, tmp_path)
    out = tmp_path / "energy.csv"
    spacing = [] if every is None else ["--every", every]
    run_cli("run", *([path] if path else []), "--energy-trace", out, *spacing)
    with open(out, newline="") as f:
        header, *rows = list(csv.reader(f))
    system = vexorbia.load(path) if path else vexorbia.builtin()
    got = system.run(every=every, svg=False, trace=False, energy_trace=True).energy_trace(
        frame=False)
    assert list(got.dtype.names) == header
    assert got.dtype["step"] == np.uint64
    assert got["step"].tolist() == [int(row[0]) for row in rows]
    for k, column in enumerate(header[1:], start=1):
        assert same_bits(got[column], [float(row[k]) for row in rows]), column
