// SPDX-License-Identifier: MIT
// `vexorbia-cli run FILE --view OX,OY,OZ[,XS,YS]`, repeated: the system runs
// once, keeping its path, and every view gets the outputs that a run of the
// file with that view writes. The first view is that run itself; the others
// redraw its path, and run afresh where the path cannot stand for their run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/body.h"
#include "sim/run.h"
#include "sim/surface.h"

namespace vx::cli {

struct RunOptions;

// A --view: the three angles, and xs and ys unless the file's stay.
struct ViewArg {
    std::int32_t ox = 0, oy = 0, oz = 0;
    std::optional<double> xs, ys;
};

// "OX,OY,OZ" or "OX,OY,OZ,XS,YS": whole degrees, and reals in any form the
// system file reads ("4e11", "4.5e+11", "+INF"); nullopt for anything else.
std::optional<ViewArg> parse_view(const std::string& text);

// The path with "%d" replaced by the view's number.
std::string numbered_path(const std::string& path, int number);

// How one view's run draws, inside PreparedRun::run, on the system with the
// view in place: by a real run (keeping the path or not) or by a redraw of
// a kept path, with the same surface operations and faults.
class ViewDraw {
public:
    virtual ~ViewDraw() = default;
    virtual RunResult draw(SystemState& s, DrawSurface& surface, RunObserver& observer,
                           const StepOptions& options) = 0;
};

// Opens every view's outputs, then runs the views in turn; the exit code is
// the views' codes combined (cli/exit_status.h), and Ctrl-C stops after the view it came in. Throws as
// run_command does.
int run_views(const RunOptions& o);

} // namespace vx::cli
