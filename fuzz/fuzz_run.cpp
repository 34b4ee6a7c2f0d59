// SPDX-License-Identifier: MIT
// A short run of whatever the reader accepts: at most 8 bodies, stopped
// after 2000 steps, on a small area. The run ends, or raises one of the
// three floating-point faults, or is refused as one that cannot end; the
// same run with every operation checked as it happens gives the same bits:
// how it ended, the state, the log and the pixels.
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "draw/draw_log.h"
#include "draw/raster.h"
#include "fuzz/fuzz_check.h"
#include "io/system_file.h"
#include "sim/fp.h"
#include "sim/run.h"
#include "sim/surface_fan_out.h"

namespace {

using namespace vx;
using vx::fuzz::check;

constexpr std::int32_t max_bodies = 8;
constexpr std::uint64_t max_steps = 2000;

class StepLimit : public RunObserver {
public:
    bool keep_going(const RunProgress& p) override { return p.steps_done < max_steps; }
};

// Everything a run leaves: how it ended, the state, the log and the pixels.
std::string run_once(const SystemState& input, std::int32_t w, std::int32_t h,
                     const StepOptions& options)
{
    SystemState s = copy_state(input);

    Raster raster(w, h);
    std::ostringstream log;
    DrawLog draw_log(w, h, log);
    SurfaceFanOut both({&raster, &draw_log});
    StepLimit limit;
    std::string ending = "ended";
    try {
        const RunResult r = run_simulation(s, both, &limit, options);
        check(r.steps <= max_steps, "ran past the step limit");
        ending += " after " + std::to_string(r.steps);
    } catch (const FloatingPointError& e) {
        static const std::set<std::string> faults = {"Floating point overflow",
                                                     "Floating point division by zero",
                                                     "Invalid floating point operation"};
        check(faults.count(e.what()) == 1, std::string("unknown fault: ") + e.what());
        ending = e.what();
    } catch (const RunRefused& e) {
        check(std::string_view(e.what()).starts_with("The run cannot end: "),
              std::string("refusal: ") + e.what());
        ending = e.what();
    }
    std::string pixels(reinterpret_cast<const char*>(raster.pixels()),
                       static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    return ending + "\n" + vx::fuzz::dump(s) + log.str() + pixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the area, 0 to 63 pixels wide and 1, 22, 43 or 64
    // high; the rest is the file.
    if (size < 1)
        return 0;
    const std::int32_t w = data[0] & 63;
    const std::int32_t h = 1 + (data[0] >> 6) * 21;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    SystemState s;
    try {
        s = parse_system_file(text, "run.ssf");
    } catch (const SystemFileError&) {
        return 0;
    }
    if (s.body_count > max_bodies)
        return 0;
    const std::string fast = run_once(s, w, h, {});
    check(run_once(s, w, h, {1, StepKernel::checked}) == fast,
          "the checked run gave other bits than the program's");
    return 0;
}
