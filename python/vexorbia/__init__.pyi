# SPDX-License-Identifier: MIT
# The types of the vexorbia package, for editors and type checkers.
import os
from typing import Any, Callable, Literal, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str

# A value as System.set reads it: a number, or a text read as the system
# file reads its fields ("1.5e+11", "0x10", "+INF").
Value = Union[str, int, float]
Table = Any  # a NumPy structured array, or a pandas DataFrame with pandas

class FaultError(RuntimeError):
    run: Run
    def __init__(self, message: str, run: Run) -> None: ...

class System:
    """A system of bodies: the run and view settings and the bodies' input."""

    @property
    def body_count(self) -> int: ...
    dt: float
    steps: float
    xs: float
    ys: float
    ox: int
    oy: int
    oz: int
    @property
    def bodies(self) -> np.ndarray:
        """A copy: one record per body, fields mass, pos0 (3), vel0 (3), active."""
    def copy(self) -> System: ...
    def __copy__(self) -> System: ...
    def __deepcopy__(self, memo: Any) -> System: ...
    def dumps(self) -> str:
        """The system file's text, exactly as the programs write it."""
    def save(self, path: Union[str, os.PathLike[str]]) -> None: ...
    def set(self, key: str, value: Value) -> None:
        """The CLI's --set KEY=VALUE: dt, steps, xs, ys, ox, oy, oz,
        bodyN.mass, bodyN.pos0.x .. bodyN.vel0.z (N from 1)."""
    def set_body(
        self,
        i: int,
        *,
        mass: Optional[Value] = None,
        pos0: Optional[Sequence[Value]] = None,
        vel0: Optional[Sequence[Value]] = None,
    ) -> None:
        """Change body i (from 0) as set does; all or nothing."""
    def run(
        self,
        size: Tuple[int, int] = (800, 600),
        view: Optional[Sequence[Value]] = None,
        threads: Optional[int] = None,
        every: Optional[int] = None,
        *,
        colors: bool = False,
        svg: bool = True,
        log: bool = False,
        trace: bool = True,
        trace_format: Literal["wide", "long"] = "wide",
        energy_trace: bool = False,
        progress: Optional[Callable[[int, float], Optional[bool]]] = None,
        raise_on_fault: bool = False,
    ) -> Run: ...

class Run:
    """A finished (or stopped) run: the state it reached and what it drew."""

    @property
    def positions(self) -> npt.NDArray[np.float64]:
        """N x 3, m."""
    @property
    def velocities(self) -> npt.NDArray[np.float64]:
        """N x 3, m/s."""
    @property
    def active(self) -> npt.NDArray[np.bool_]: ...
    @property
    def steps(self) -> int: ...
    @property
    def time_s(self) -> float: ...
    @property
    def fault(self) -> Optional[str]: ...
    @property
    def fault_code(self) -> str: ...
    @property
    def stopped(self) -> bool: ...
    @property
    def stopped_inside_step(self) -> bool: ...
    @property
    def bodies_moved(self) -> int: ...
    @property
    def size(self) -> Tuple[int, int]: ...
    def png(self) -> bytes: ...
    def _repr_png_(self) -> bytes: ...
    def pixels(self) -> npt.NDArray[np.uint8]: ...
    def svg(self) -> str: ...
    def log(self) -> str: ...
    def trace_csv(self) -> str: ...
    def trace(self, frame: Optional[bool] = None) -> Table: ...
    def energy(self) -> dict[str, Any]: ...
    def energy_trace(self, frame: Optional[bool] = None) -> Table: ...
    def summary(self) -> dict[str, Union[int, float, str]]: ...
    def summary_text(self) -> str: ...

def load(path: Union[str, os.PathLike[str]]) -> System: ...
def loads(text: Union[str, bytes], name: str = "<string>") -> System: ...
def builtin() -> System: ...
def make(
    bodies: Sequence[Any],
    dt: Value = 8640,
    steps: Value = 3640,
    xs: Value = 4e11,
    ys: Value = 4e11,
    ox: Value = -45,
    oy: Value = -45,
    oz: Value = 0,
) -> System: ...
def sweep(
    system: System,
    vary: Sequence[Union[str, Tuple[str, Value, Value, int]]],
    jobs: Optional[int] = None,
    size: Tuple[int, int] = (800, 600),
    frame: Optional[bool] = None,
) -> Table: ...
