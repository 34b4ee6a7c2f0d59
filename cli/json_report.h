// SPDX-License-Identifier: MIT
// `vexorbia-cli run --json`: one JSON object on standard output with the
// inputs (with the SHA-256 of the system file's bytes and the command
// line), how the run ended, the final state, energy and momentum, and the
// bounding box of what was drawn. Reals in text/real_text.h's form. Bodies are numbered from 1; reals that are
// not finite come out as null; bytes of a file name or a --set that are not
// UTF-8 come out as U+FFFD.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/energy.h"
#include "cli/summary.h"
#include "sim/body.h"
#include "sim/surface.h"

namespace vx::cli {

// A surface that notes the smallest rectangle holding the ends of every
// line drawn (pixels; right and bottom included).
class BoundsSurface : public DrawSurface {
public:
    BoundsSurface(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}
    void repaint_now() override { any_ = false; }
    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return height_; }
    void move_to(std::int32_t x, std::int32_t y) override { x_ = x, y_ = y; }
    void line_to(std::int32_t x, std::int32_t y) override;

    struct Box {
        std::int32_t left, top, right, bottom;
    };
    std::optional<Box> box() const;

private:
    void note(std::int32_t x, std::int32_t y);
    std::int32_t width_, height_;
    std::int32_t x_ = 0, y_ = 0;
    bool any_ = false;
    Box box_{0, 0, 0, 0};
};

// What the report says besides the system. The inputs are read from the
// system after the run (a run changes no input) and the active flags at
// the start from `start`.
struct JsonInputs {
    std::string file; // empty for the built-in system
    std::int32_t width = 0, height = 0;
    std::vector<std::string> sets;
    std::string system_sha256;          // of the bytes read (cli/sweep_meta.h's system_bytes)
    std::vector<std::string> arguments; // the command line after the program's name
};

// `end` holds the invariants after the run, null for a refused run and one
// that faulted before its first step. An energy, a drift or the escaping
// bodies not computed (a stop during their pass, no step run) come out as
// null; without a step, "energy_and_momentum" also holds "not_computed":
// "no step ran".
void print_json(const JsonInputs& in, const SystemState& after, const Invariants& start,
                const Invariants* end, const RunSummary& summary,
                const std::optional<BoundsSurface::Box>& box, std::ostream& out);

} // namespace vx::cli
