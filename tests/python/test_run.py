# SPDX-License-Identifier: MIT
"""How a run from Python ends: a fault is reported (raised only when asked),
the progress callback can stop it, Ctrl-C stops it as the CLI's does and then
raises KeyboardInterrupt; the arguments are checked as the CLI checks them."""
import os
import signal
import threading

import numpy as np
import pytest

import vexorbia
from conftest import SMALL_SYSTEMS, same_bits


def test_a_fault_is_reported_not_raised_unless_asked():
    s = vexorbia.loads(SMALL_SYSTEMS["overflow"])
    r = s.run()
    assert (r.fault, r.fault_code, r.steps) == ("Floating point overflow", "overflow", 0)
    assert r.summary()["fault"] == "overflow"
    assert r.png().startswith(b"\x89PNG")
    with pytest.raises(vexorbia.FaultError, match="^Floating point overflow$") as e:
        s.run(raise_on_fault=True)
    assert e.value.run.fault_code == "overflow"
    assert vexorbia.builtin().run(raise_on_fault=True).fault is None


def test_the_progress_callback_sees_the_run_and_can_stop_it():
    seen = []
    r = vexorbia.builtin().run(progress=lambda steps, fraction: seen.append((steps, fraction)))
    assert seen[0] == (1, pytest.approx(1 / 3640)) and seen[-1] == (3640, 1.0)
    assert not r.stopped

    r = vexorbia.builtin().run(progress=lambda steps, fraction: False)
    assert (r.stopped, r.steps, r.summary()["fault"]) == (True, 1, "stopped")


def test_an_exception_in_the_progress_callback_stops_the_run_and_comes_out():
    def fail(steps, fraction):
        raise ZeroDivisionError("from the callback")

    with pytest.raises(ZeroDivisionError, match="from the callback"):
        vexorbia.builtin().run(progress=fail)


def test_ctrl_c_stops_the_run_after_the_step_and_raises_keyboard_interrupt():
    s = vexorbia.load(os.path.join(os.environ["VEXORBIA_EXAMPLES"], "figure-eight.ssf"))

    def interrupt(steps, fraction):
        os.kill(os.getpid(), signal.SIGINT)

    with pytest.raises(KeyboardInterrupt) as e:
        s.run(progress=interrupt)
    r = e.value.run
    assert (r.stopped, r.steps) == (True, 1)
    # The state is that of one step: the run stopped before the next body moved.
    one = s.copy()
    one.steps = 1
    full_step = one.run()
    assert same_bits(r.positions, full_step.positions)
    assert same_bits(r.velocities, full_step.velocities)
    assert r.trace_csv() == full_step.trace_csv()
    # Python's own handling is back, and the next run goes to its end.
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    assert vexorbia.builtin().run().steps == 3640


@pytest.mark.parametrize("args, message", [
    (dict(size=(0, 600)), 'size takes WxH, each side from 1 to 16384, not "0x600"'),
    (dict(size=(16385, 10)), 'size takes WxH, each side from 1 to 16384, not "16385x10"'),
    (dict(every=0), "--every must be a whole number from 1 to 18446744073709551615"),
    (dict(threads=0), "threads must be from 1 to 256, not 0"),
    (dict(view=(1, 2)), r"view takes \(ox, oy, oz\)"),
    (dict(view=(1.5, 0, 0)), "view ox=1.5: expected an integer"),
    (dict(trace_format="tall"), "trace_format"),
])
def test_bad_run_arguments_raise_value_error(args, message):
    with pytest.raises(ValueError, match=message):
        vexorbia.builtin().run(**args)


def test_a_run_keeps_what_it_was_asked_to_keep():
    r = vexorbia.builtin().run(size=(40, 30), svg=False, trace=False)
    with pytest.raises(ValueError, match="log=True"):
        r.log()
    with pytest.raises(ValueError, match="svg=True"):
        r.svg()
    with pytest.raises(ValueError, match="trace=True"):
        r.trace_csv()
    with pytest.raises(ValueError, match="energy_trace=True"):
        r.energy_trace()
    assert r._repr_png_() == r.png()
    pixels = r.pixels()
    assert pixels.shape == (30, 40) and pixels.dtype == np.uint8
    assert (pixels < 255).any()


def test_runs_in_several_threads_at_once_give_the_bits_of_one():
    systems = [vexorbia.loads(text) for text in SMALL_SYSTEMS.values()]
    alone = [s.run() for s in systems]
    together = [None] * len(systems)

    def run(k):
        together[k] = systems[k].run(threads=2)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(len(systems))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for a, b in zip(alone, together):
        assert same_bits(a.positions, b.positions) and same_bits(a.velocities, b.velocities)
        assert a.png() == b.png() and a.fault == b.fault
