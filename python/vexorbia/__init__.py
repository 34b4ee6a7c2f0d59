# SPDX-License-Identifier: MIT
"""Vexorbia from Python: the exact few-body engine, its pictures and sweeps.

The module runs the program's own code, the same as ``vexorbia-cli``: the
system file reader and writer, ``--set`` with its keys and readings, the run
with its faults, the raster and its PNG, the SVG trails, the drawing log, the
trace, the energy report, the energy over time and the sweep. A run gives the
same bits as the CLI.

>>> import vexorbia
>>> s = vexorbia.builtin()
>>> r = s.run()
>>> r.fault is None, r.steps
(True, 3640)
"""

import csv
import io
import os
import signal
import threading

import numpy as np

from . import _core
from ._core import Run, System

__version__ = _core.version
__all__ = ["System", "Run", "FaultError", "load", "loads", "builtin", "make", "sweep"]


class FaultError(RuntimeError):
    """A run's fault, raised by ``System.run(..., raise_on_fault=True)``.

    ``args[0]`` is the program's message ("Floating point overflow" and the
    others), ``run`` the run as far as it got.
    """

    def __init__(self, message, run):
        super().__init__(message)
        self.run = run


def load(path):
    """The system in the system file at ``path`` (str or path-like).

    A file that cannot be opened raises OSError; one that cannot be read as a
    system file raises ValueError with the reader's message, e.g. "orbit.ssf:
    line 3: expected a real for the mass of body 2, found \"1,5e11\"".
    """
    return _core.load(os.fspath(path))


def loads(text, name="<string>"):
    """The system in a system file's text (str or bytes); ``name`` stands for
    the file in the reader's messages (ValueError)."""
    return _core.loads(text, name)


def builtin():
    """The built-in two-body system: what the programs start with."""
    return _core.builtin()


def make(bodies, dt=8640, steps=3640, xs=4e11, ys=4e11, ox=-45, oy=-45, oz=0):
    """A new system of these bodies and settings, every value read as
    ``System.set`` reads it (ValueError with its message).

    bodies: (mass, pos0, vel0) for each body, pos0 and vel0 three values
        each, or records with those fields (``System.bodies``, say).
    The other settings default to the built-in system's.
    """
    bodies = list(bodies)
    zeros = "0 0 0 0 0 0 0\r\n" * len(bodies)
    s = loads(f"{_core.system_file_version} {len(bodies)} 0 0 0 0 0\r\n{zeros}0 0 0\r\n")
    for key, value in (("dt", dt), ("steps", steps), ("xs", xs), ("ys", ys), ("ox", ox),
                       ("oy", oy), ("oz", oz)):
        s.set(key, value)
    for i, b in enumerate(bodies):
        if isinstance(b, np.void):
            b = (b["mass"], b["pos0"], b["vel0"])
        mass, pos0, vel0 = b
        s.set_body(i, mass=mass, pos0=pos0, vel0=vel0)
    return s


def _save(self, path):
    """Write the system file (its exact bytes, ``dumps()``) at ``path``,
    atomically; OSError when it cannot be written."""
    self._save(os.fspath(path))


def _size_text(size):
    w, h = size
    return f"{_core.value_text(w)}x{_core.value_text(h)}"


_VIEW_KEYS = ("ox", "oy", "oz", "xs", "ys")


def _run(self, size=(800, 600), view=None, threads=None, every=None, *, colors=False,
         svg=True, log=False, trace=True, trace_format="wide", energy_trace=False,
         progress=None, raise_on_fault=False):
    """Run the system and return the ``Run``: what ``vexorbia-cli run`` does.

    size: the drawing area (width, height), each side from 1 to 16384 pixels.
    view: (ox, oy, oz) or (ox, oy, oz, xs, ys) to run under instead of the
        system's own view, read as ``--set`` reads those keys.
    threads: threads for the step, 1 to 256 (None: chosen from the number of
        bodies); the results are the same bits whatever it is.
    every: sample the trace and the energy trace every N-th step (None:
        about 10000 samples).
    colors: each body's trail in its own colour in ``png()`` and ``svg()``.
    svg, log, trace: keep the SVG trails, the drawing log (one line per
        drawing operation: tens of MB for a long run, so off unless asked
        for), the trace.
    trace_format: "wide" (one row per sample) or "long" (one per body and
        sample), as ``--trace-format``.
    energy_trace: keep the energy over time, ``Run.energy_trace()``, as
        ``--energy-trace``: a pass over every pair of bodies at each sample,
        so off unless asked for.
    progress: called as ``progress(steps_done, fraction)`` after the first
        step, then about every 0.1 s and once at the end; returning False
        stops the run (``Run.stopped``), raising stops it and the exception
        comes out of ``run``.
    raise_on_fault: raise ``FaultError`` for a fault instead of reporting it
        in ``Run.fault``.

    The run releases the GIL. Ctrl-C (SIGINT in the main thread) stops it as
    the CLI's first Ctrl-C does, before the next body moves; then the usual
    ``KeyboardInterrupt`` is raised, its ``run`` attribute holding the run
    as far as it got. Bad arguments raise ``ValueError`` with the CLI's
    message.
    """
    if view is None:
        view_sets = []
    else:
        view = tuple(view)
        if len(view) not in (3, 5):
            raise ValueError("view takes (ox, oy, oz) or (ox, oy, oz, xs, ys)")
        view_sets = list(zip(_VIEW_KEYS, view))
    if trace_format not in ("wide", "long"):
        raise ValueError(f'trace_format is "wide" or "long", not {trace_format!r}')
    catch = (threading.current_thread() is threading.main_thread()
             and callable(signal.getsignal(signal.SIGINT)))
    r = self._run(_size_text(size), view_sets, threads, every, colors, svg, log, trace,
                  trace_format == "long", energy_trace, progress, catch)
    if raise_on_fault and r.fault is not None:
        raise FaultError(r.fault, r)
    return r


def _setting(key, doc):
    getter = getattr(System, key).fget
    return property(getter, lambda self, value: self.set(key, value), doc=doc)


System.run = _run
System.save = _save
for _key, _doc in (("dt", "The time step, s."), ("steps", "The number of steps (a real)."),
                   ("xs", "The observation area, m."), ("ys", "The viewing distance, m."),
                   ("ox", "The rotation about x, whole degrees."),
                   ("oy", "The rotation about y, whole degrees."),
                   ("oz", "The rotation about z, whole degrees.")):
    setattr(System, _key, _setting(_key, _doc + " Setting it is set(key, value)."))
del _key, _doc
System.__repr__ = lambda self: (
    f"<vexorbia.System: {max(self.body_count, 0)} bodies, dt {self.dt!r} s, "
    f"steps {self.steps!r}>")
System.__copy__ = System.copy
System.__deepcopy__ = lambda self, memo: self.copy()

# The columns of a sweep's rows and of Run.summary(), typed.
_SUMMARY_TYPES = {"steps": np.uint64, "time_s": np.float64, "active": np.int64,
                  "switched_off": np.int64, "escaping": np.int64, "fault": object,
                  "energy_drift": np.float64, "momentum_drift": np.float64}
_INTEGER_KEYS = ("ox", "oy", "oz")


def _pandas():
    try:
        import pandas
    except ImportError:
        return None
    return pandas


def _unique(names):
    """Names made unique as pandas does: a repeated name gets ".1", ".2"."""
    seen = {}
    out = []
    for n in names:
        k = seen.get(n, 0)
        seen[n] = k + 1
        out.append(n if k == 0 else f"{n}.{k}")
    return out


def _as_frame(data, frame):
    """A structured array as a DataFrame when pandas is installed (frame=None)
    or asked for (frame=True), else as it is."""
    pandas = _pandas() if frame is None else (_pandas() if frame else None)
    if frame and pandas is None:
        raise ImportError("frame=True needs pandas (python3-pandas)")
    return pandas.DataFrame(data) if pandas is not None else data


def _table(names, types, rows, frame):
    """Rows of texts as a structured array of these types ('' is NaN), or a DataFrame."""
    names = _unique(names)

    def value(text, t):
        if t is object:
            return text
        if text == "":
            return np.nan
        return int(text) if np.issubdtype(t, np.integer) else float(text)

    # Columns whose type says integer but which hold empty fields become reals.
    types = [np.float64 if t is not object and np.issubdtype(t, np.integer)
             and any(row[i] == "" for row in rows) else t for i, t in enumerate(types)]
    data = np.array([tuple(value(f, t) for f, t in zip(row, types)) for row in rows],
                    dtype=list(zip(names, types)))
    return _as_frame(data, frame)


def _parse_csv(text):
    rows = list(csv.reader(io.StringIO(text)))
    return rows[0], rows[1:]


def _trace(self, frame=None):
    """The trace as a table with the CSV's columns (``trace_csv()``).

    Wide: step, time_s, then x1_m, y1_m, z1_m, vx1_m_s, vy1_m_s, vz1_m_s for
    every body active at the start (numbered from 1; NaN once it is switched
    off); long: step, time_s, body, x_m .. vz_m_s. A pandas DataFrame when
    pandas is installed (frame=None) or asked for (frame=True), else a NumPy
    structured array.
    """
    names, rows = _parse_csv(self.trace_csv())
    types = [np.uint64, np.float64] + [
        np.int64 if n == "body" else np.float64 for n in names[2:]]
    return _table(names, types, rows, frame)


def _energy_trace(self, frame=None):
    """The energy over time, as ``vexorbia-cli run --energy-trace`` writes it
    (kept with ``run(..., energy_trace=True)``): one row per sample, at step
    0, after every N-th step (``every``, or about 10000 samples) and after
    the last one, with the CSV's columns step, time_s, kinetic_J,
    potential_J, total_J, drift, px_kg_m_s, py_kg_m_s, pz_kg_m_s,
    momentum_drift, Lx_kg_m2_s, Ly_kg_m2_s, Lz_kg_m2_s and its very values.
    Plain double beside the exact run, as ``energy()``: drift is
    (E - E at step 0) / |E at step 0|, signed; momentum_drift |P - P at step
    0| over the sum of |m v| at step 0; L is about the origin. A pandas
    DataFrame when pandas is installed (frame=None) or asked for
    (frame=True), else a NumPy structured array.
    """
    return _as_frame(self._energy_trace(), frame)


def _summary(self):
    """How the run ended, as the columns of a sweep's row: steps, time_s,
    active, switched_off, escaping (counts), fault (its code, "none" or
    "stopped" among them), energy_drift, momentum_drift."""
    out = {}
    for name, text in zip(_core.summary_columns(), self._summary_fields()):
        t = _SUMMARY_TYPES.get(name, np.float64)
        out[name] = text if t is object else (int(text) if np.issubdtype(t, np.integer)
                                              else float(text))
    return out


Run.trace = _trace
Run.energy_trace = _energy_trace
Run.summary = _summary
Run._repr_png_ = Run.png
Run.__repr__ = lambda self: (
    f"<vexorbia.Run: {self.steps} steps, {self.time_s!r} s, "
    f"fault {self.fault!r}{', stopped' if self.stopped else ''}>")


def _vary_text(v):
    if isinstance(v, str):
        return v
    key, start, stop, count = v
    t = _core.value_text
    return f"{key}={t(start)}:{t(stop)}:{t(count)}"


def sweep(system, vary, jobs=None, size=(800, 600), frame=None):
    """Run a grid of systems made from ``system`` by varying keys, as
    ``vexorbia-cli sweep`` does, and return its rows.

    vary: a list of (key, from, to, count), or texts as --vary takes them
        ("KEY=FROM:TO:COUNT", "KEY=FROM:TO:COUNT:log", "KEY=V1,V2,...", units
        allowed); the keys are those of ``System.set``; the last one varies
        fastest.
    jobs: runs at the same time (None: one per core).
    size: the drawing area, as for ``run``.

    The rows are the CLI's CSV, value for value: index, the varied keys,
    steps, time_s, active, switched_off, escaping, fault, energy_drift,
    momentum_drift, closest_m, closest_time_s, farthest_from_com_m; a pandas DataFrame when pandas is installed (frame=None)
    or asked for, else a NumPy structured array. Runs that fault are rows with
    their fault. Ctrl-C stops the sweep and raises KeyboardInterrupt.
    """
    if jobs is not None and not 1 <= jobs <= 4096:
        raise ValueError(f"jobs must be from 1 to 4096 (the CLI's --jobs), not {jobs}")
    texts = [_vary_text(v) for v in vary]
    names, rows = _parse_csv(_core._sweep_csv(system, texts, jobs or 0, _size_text(size)))
    varied = len(names) - 1 - len(_core.summary_columns()) - len(_core.measure_columns())
    types = ([np.int64]
             + [np.int64 if k in _INTEGER_KEYS else np.float64 for k in names[1:1 + varied]]
             + [_SUMMARY_TYPES.get(n, np.float64) for n in names[1 + varied:]])
    return _table(names, types, rows, frame)
