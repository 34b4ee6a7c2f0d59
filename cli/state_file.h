// SPDX-License-Identifier: MIT
// The state file of `run --save-state` and `run --from-state`: everything
// a run needs to go on exactly where an earlier one stopped (every double
// with 17 significant digits, which read back as the same bits; the active
// flags; the clock). The format is in docs/file-format.md.
#pragma once

#include <string>

#include "sim/body.h"
#include "sim/run.h"

namespace vx::cli {

// A state to continue: the bodies' pos0 and vel0 (also pos and vel) are
// the state reached, their active flags as they were; dt, steps, xs, ys,
// ox, oy, oz those of the run that saved it.
struct SavedState {
    SystemState system;
    RunClock clock;
};

// The state file's text for s after a run whose clock ended at `clock`.
std::string state_file_text(const SystemState& s, const RunClock& clock);

// Reads a state file's text; throws FileError "<name>: line N: <reason>".
SavedState parse_state_file(const std::string& text, const std::string& name);

// Reads the state file at path ("-" for standard input); throws FileError.
SavedState read_state_file(const std::string& path);

// s's bodies as they are now, as a system to save: each body's pos and vel
// become its pos0 and vel0, and a body switched off gets mass 0 so that it
// stays off when the file is read.
SystemState final_system(const SystemState& s);

} // namespace vx::cli
