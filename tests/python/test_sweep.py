# SPDX-License-Identifier: MIT
"""vexorbia.sweep against `vexorbia-cli sweep`: the same rows, value for
value, whatever the jobs; the CLI's messages for bad keys and ranges; and the
trace as a table with the CSV's columns."""
import csv
import io

import numpy as np
import pytest

import vexorbia
from conftest import EXAMPLES, SMALL_SYSTEMS, run_cli, same_bits


def cli_rows(path, tmp_path, *args):
    out = tmp_path / "rows.csv"
    run_cli("sweep", *([path] if path else []), *args, "--out", out)
    rows = list(csv.reader(io.StringIO(out.read_text())))
    return rows[0], rows[1:]


def assert_same_rows(table, columns, rows):
    assert list(table.dtype.names) == columns
    assert len(table) == len(rows)
    for name, k in zip(columns, range(len(columns))):
        texts = [row[k] for row in rows]
        if table.dtype[name] == object:
            assert list(table[name]) == texts, name
        elif np.issubdtype(table.dtype[name], np.integer):
            assert table[name].tolist() == [int(t) for t in texts], name
        else:
            assert same_bits(table[name], [float(t) for t in texts]), name


# Systems with what to vary: texts for the CLI, the module's form beside.
SWEEPS = [
    (None, ["--vary", "body2.vel0.y=30000:45000:4", "--vary", "oz=0:90:3"],
     [("body2.vel0.y", 30000, 45000, 4), ("oz", 0, 90, 3)]),
    ("sun-earth-moon", ["--vary", "dt=30:120:3"], ["dt=30:120:3"]),
    ("overflow", ["--vary", "body1.mass=1e20:1e300:3"], [("body1.mass", 1e20, 1e300, 3)]),
    (None, ["--vary", "dt=0.05d:2h:3:log", "--vary", "body2.vel0.y=29km/s,30km/s"],
     ["dt=0.05d:2h:3:log", "body2.vel0.y=29km/s,30km/s"]),
]


@pytest.mark.parametrize("name, cli_vary, vary", SWEEPS,
                         ids=["builtin", "example", "faults", "log-list-units"])
def test_a_sweep_is_the_clis_csv(name, cli_vary, vary, tmp_path):
    path = None
    if name in SMALL_SYSTEMS:
        path = tmp_path / "s.ssf"
        path.write_text(SMALL_SYSTEMS[name])
    elif name:
        path = EXAMPLES / f"{name}.ssf"
    columns, rows = cli_rows(path, tmp_path, *cli_vary)
    system = vexorbia.load(path) if path else vexorbia.builtin()
    for jobs in (None, 1):
        assert_same_rows(vexorbia.sweep(system, vary, jobs=jobs, frame=False), columns, rows)


def test_a_sweep_starts_from_the_systems_exact_values(tmp_path):
    """The system reaches the sweep with every bit, not the file's six digits."""
    s = vexorbia.builtin()
    s.set("body2.vel0.y", 29999.999999999996)
    s.set("dt", 8640.000000000002)
    columns, rows = cli_rows(None, tmp_path, "--set", "body2.vel0.y=29999.999999999996",
                             "--set", "dt=8640.000000000002", "--vary", "ox=-45:45:2")
    assert_same_rows(vexorbia.sweep(s, [("ox", -45, 45, 2)], frame=False), columns, rows)


@pytest.mark.parametrize("vary, cli_vary", [
    (("speed", 1, 2, 3), "speed=1:2:3"),
    (("dt", 1, 2, 0), "dt=1:2:0"),
    ("dt=1:2", "dt=1:2"),
    (("body9.mass", 1, 2, 2), "body9.mass=1:2:2"),
])
def test_bad_keys_and_ranges_raise_the_clis_message(vary, cli_vary, tmp_path):
    p = run_cli("sweep", "--vary", cli_vary, "--out", tmp_path / "x.csv", check=False)
    assert p.returncode == 2
    message = p.stderr.splitlines()[0].removeprefix("vexorbia-cli: ")
    with pytest.raises(ValueError) as e:
        vexorbia.sweep(vexorbia.builtin(), [vary])
    assert str(e.value) == message


def test_jobs_are_the_clis_range():
    for jobs in (0, 4097):
        with pytest.raises(ValueError, match="jobs must be from 1 to 4096"):
            vexorbia.sweep(vexorbia.builtin(), ["ox=0:1:2"], jobs=jobs)


def test_the_trace_is_a_table_of_the_csvs_columns():
    s = vexorbia.loads(SMALL_SYSTEMS["faster-than-light"])
    for fmt in ("wide", "long"):
        r = s.run(every=10, trace_format=fmt)
        columns, *rows = list(csv.reader(io.StringIO(r.trace_csv())))
        table = r.trace(frame=False)
        assert list(table.dtype.names) == columns and len(table) == len(rows)
        for k, name in enumerate(columns):
            values = [float(row[k]) if row[k] else np.nan for row in rows]
            assert same_bits(table[name].astype(np.float64), values), (fmt, name)
    # Body 2 is switched off in the first step: its wide fields are empty.
    wide = s.run(every=10).trace(frame=False)
    assert np.isnan(wide["x2_m"][1:]).all() and wide["x2_m"][0] == 1e11


def test_tables_are_data_frames_with_pandas():
    pandas = pytest.importorskip("pandas", reason="python3-pandas is not installed")
    r = vexorbia.builtin().run(every=1000)
    frame = r.trace()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == r.trace_csv().splitlines()[0].split(",")
    rows = vexorbia.sweep(vexorbia.builtin(), ["ox=0:10:2"])
    assert isinstance(rows, pandas.DataFrame) and rows["ox"].tolist() == [0, 10]


def test_a_sweep_after_one_stopped_by_ctrl_c_runs_whole():
    import os
    import signal
    import threading
    s = vexorbia.builtin()
    s.set("steps", 2e6)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            vexorbia.sweep(s, ["dt=100:8640:64"], jobs=2, frame=False)
    finally:
        timer.cancel()
    s.set("steps", 20)
    table = vexorbia.sweep(s, ["dt=100:8640:3"], jobs=2, frame=False)
    assert table["steps"].tolist() == [20, 20, 20]
    assert table["fault"].tolist() == ["none", "none", "none"]
