# SPDX-License-Identifier: MIT
"""Systems from Python: the reader's texts and messages, the writer's bytes,
System.set as the CLI's --set, and the bodies with their active flags."""
import numpy as np
import pytest

import vexorbia
from conftest import EXAMPLES, cli_state, run_cli, same_bits


def test_the_builtin_system_is_the_clis_file(tmp_path):
    new = tmp_path / "new.ssf"
    run_cli("new", new)
    s = vexorbia.builtin()
    assert s.dumps().encode() == new.read_bytes()
    s.save(tmp_path / "saved.ssf")
    assert (tmp_path / "saved.ssf").read_bytes() == new.read_bytes()
    assert (s.body_count, s.dt, s.steps, s.xs, s.ys, s.ox, s.oy, s.oz) == (
        2, 8640, 3640, 4e11, 4e11, -45, -45, 0)


@pytest.mark.parametrize("path", sorted(EXAMPLES.glob("*.ssf")), ids=lambda p: p.stem)
def test_loading_reads_what_show_prints(path):
    s = vexorbia.load(path)
    shown = run_cli("show", path).stdout.splitlines()
    bodies = [line.split() for line in shown if line.startswith("body ")]
    b = s.bodies
    assert same_bits(b["mass"], [float(f[3]) for f in bodies])
    assert same_bits(b["pos0"], [[float(v) for v in f[5:8]] for f in bodies])
    assert same_bits(b["vel0"], [[float(v) for v in f[9:12]] for f in bodies])
    assert b["active"].tolist() == [f[13] == "1" for f in bodies]
    assert vexorbia.loads(path.read_bytes()).dumps() == vexorbia.load(path).dumps()


# Files the reader refuses, each with the message `vexorbia-cli show` gives.
BAD_FILES = {
    "decimal-comma": b"0.961 2 1,5 3640 4e11 4e11 0\r\n",
    "missing-field": b"0.961 2 8640 3640 4e11 4e11 0\r\n2e30 0 0\r\n",
    "after-view-line": b"0.961 0 1 1 1 1 0\r\n0 0 0\r\nextra\r\n",
    "byte-order-mark": b"\xef\xbb\xbf0.961 0 1 1 1 1 0\r\n0 0 0\r\n",
    "empty": b"",
}


@pytest.mark.parametrize("name", BAD_FILES)
def test_a_bad_file_raises_the_readers_message(name, tmp_path):
    path = tmp_path / f"{name}.ssf"
    path.write_bytes(BAD_FILES[name])
    p = run_cli("show", path, check=False)
    assert p.returncode == 3
    message = p.stderr.removeprefix("vexorbia-cli: ").rstrip("\n")
    with pytest.raises(ValueError) as e:
        vexorbia.load(path)
    assert str(e.value) == message
    with pytest.raises(ValueError) as e:
        vexorbia.loads(BAD_FILES[name], name=str(path))
    assert str(e.value) == message


def test_a_file_that_cannot_be_opened_is_an_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        vexorbia.load(tmp_path / "none.ssf")
    with pytest.raises(OSError):
        vexorbia.builtin().save(tmp_path / "no-folder" / "x.ssf")


# --set texts and the same change made from Python values.
SETS = [
    ("dt", "4320", 4320), ("steps", "1e3", 1000.0), ("xs", "2.5e+11", 2.5e11),
    ("ox", "0x10", 16), ("oy", "-010", "-010"), ("oz", "7", np.int32(7)),
    ("body2.mass", "0", 0.0), ("body2.mass", "-6e24", -6e24),
    ("body1.pos0.x", "-0", -0.0), ("body2.vel0.z", "123.456", 123.456),
    ("body2.vel0.y", "29999.999999999996", 29999.999999999996),
    # Units, read by the CLI's own code.
    ("dt", "0.1d", "0.1d"), ("body2.pos0.x", "1au", "1 au"), ("body2.vel0.y", "29.8km/s", "29.8km/s"),
    ("body1.mass", "1Msun", "1Msun"),
]


@pytest.mark.parametrize("key, text, value", SETS)
def test_set_is_the_clis_set(key, text, value):
    s = vexorbia.builtin()
    s.set(key, value)
    p = run_cli("run", "--set", f"{key}={text}", "--state")
    active, pos, vel = cli_state(p.stdout)
    r = s.run(svg=False, trace=False)
    assert same_bits(r.positions, pos) and same_bits(r.velocities, vel)
    assert r.active.tolist() == active.tolist()


# Keys and values --set refuses, with the Python value standing for each.
BAD_SETS = [("speed", "1", 1), ("body0.mass", "1", 1), ("body3.mass", "1", 1),
            ("body1.pos0.w", "1", 1), ("dt", "1,5", "1,5"), ("ox", "1.5", 1.5),
            ("body2.mass", "nan", float("nan")), ("dt", "inf", float("inf")),
            ("dt", "1au", "1au"), ("steps", "3d", "3d")]


@pytest.mark.parametrize("key, text, value", BAD_SETS)
def test_set_refuses_what_the_cli_refuses(key, text, value):
    p = run_cli("run", "--set", f"{key}={text}", check=False)
    assert p.returncode == 2
    message = p.stderr.splitlines()[0].removeprefix("vexorbia-cli: --set")
    s = vexorbia.builtin()
    before = s.dumps()
    with pytest.raises(ValueError) as e:
        s.set(key, value)
    assert str(e.value) == "set" + message
    assert s.dumps() == before


def test_the_file_texts_of_non_finite_values_are_read_as_the_file_reads_them():
    s = vexorbia.builtin()
    s.set("body2.mass", "+NAN")
    s.set("xs", "-INF")
    assert np.isnan(s.bodies["mass"][1]) and s.bodies["active"][1]
    assert s.xs == float("-inf")


def test_set_body_changes_a_body_as_set_does_and_active_follows_the_mass():
    s = vexorbia.builtin()
    s.set_body(1, mass=0, pos0=(1, 2, "3e3"), vel0=np.array([4.0, 5.0, 6.0]))
    b = s.bodies[1]
    assert (b["mass"], b["active"]) == (0, False)
    assert b["pos0"].tolist() == [1, 2, 3000] and b["vel0"].tolist() == [4, 5, 6]
    s.set_body(1, mass=6e24)
    assert s.bodies[1]["active"]
    # The bodies are a copy: changing it changes nothing.
    s.bodies["mass"][:] = 0
    assert s.bodies["active"].all()


def test_set_body_refuses_a_nan_mass_and_changes_nothing_when_any_value_fails():
    s = vexorbia.builtin()
    before = s.dumps()
    with pytest.raises(ValueError, match=r"^set_body body2\.mass=nan: expected a real"):
        s.set_body(1, mass=float("nan"))
    with pytest.raises(ValueError, match=r"^set_body body1\.vel0\.z=1,5: expected a real"):
        s.set_body(0, mass=1, vel0=(1, 2, "1,5"))
    with pytest.raises(ValueError, match="three values"):
        s.set_body(0, pos0=(1, 2))
    with pytest.raises(IndexError, match="the system has 2 bodies"):
        s.set_body(2, mass=1)
    with pytest.raises(TypeError):
        s.set_body(0, mass=True)
    assert s.dumps() == before


def test_the_settings_are_properties_that_set_through_set():
    s = vexorbia.builtin()
    s.dt = 100
    s.oz = "0x10"
    assert (s.dt, s.oz) == (100, 16)
    with pytest.raises(ValueError, match="^set ox=1.5: expected an integer"):
        s.ox = 1.5
    copy = s.copy()
    copy.dt = 1
    assert s.dt == 100


def test_make_builds_a_system_with_every_bit_of_its_values():
    b = vexorbia.builtin()
    s = vexorbia.make(b.bodies, dt=b.dt, steps=b.steps)
    assert s.dumps() == b.dumps()
    assert same_bits(s.bodies["mass"], b.bodies["mass"])  # 1.9999999999999998e30 kept
    assert same_bits(s.run().positions, b.run().positions)
    t = vexorbia.make([(1e30, (0, 0, 0), (0, 0, 0)), (0, ("1e11", 0, 0), (0, 0, 0))], ox="0x10")
    assert t.body_count == 2 and t.ox == 16 and t.bodies["active"].tolist() == [True, False]
    assert vexorbia.make([]).body_count == 0
    with pytest.raises(ValueError, match="^set_body body1.mass=1,5"):
        vexorbia.make([("1,5", (0, 0, 0), (0, 0, 0))])
