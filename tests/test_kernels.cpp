// SPDX-License-Identifier: MIT
// Every way of computing a step against the checked transcription: the
// same bits after every step, the same lines, the same fault with the same
// state left behind, for one thread and several. Also compiled with the
// core at -O0 and at -O3 -march=native.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sim/fp.h"
#include "sim/run.h"
#include "tests/support/recording_surface.h"
#include "tests/support/scenarios.h"

namespace vx {
namespace {

// The records after every step.
struct Snapshots : RunObserver {
    const SystemState& s;
    std::vector<std::vector<TBody>> after;
    explicit Snapshots(const SystemState& state) : s(state) {}
    bool keep_going(const RunProgress&) override
    {
        after.emplace_back(s.bodies.data(), s.bodies.data() + s.body_count);
        return true;
    }
    // Where a fault cut the last step short: -1 for none.
    std::int32_t cut_at = -1;
    void step_cut_short(const RunProgress&, std::int32_t body) override { cut_at = body; }
};

struct Outcome {
    std::vector<std::vector<TBody>> steps;
    SystemState final_state;
    std::string fault = "";
    std::int32_t cut_at = -1;
    std::vector<Recorder::Op> ops;
};

Outcome run_with(const Scenario& sc, StepOptions options)
{
    Outcome out;
    out.final_state = copy_state(sc.state);
    Recorder r(800, 600);
    Snapshots snap(out.final_state);
    try {
        run_simulation(out.final_state, r, &snap, options);
    } catch (const FloatingPointError& e) {
        out.fault = e.what();
    }
    out.steps = std::move(snap.after);
    out.cut_at = snap.cut_at;
    out.ops = std::move(r.ops);
    return out;
}

TEST(Kernels, SameBitsLinesAndFaultsAsTheCheckedTranscription)
{
    const std::int32_t all = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    const struct Config {
        const char* name;
        StepOptions options;
    } configs[] = {
        {"per body", {1, StepKernel::per_body}},
        {"pipelined, 1 thread", {1, StepKernel::pipelined}},
        {"pipelined, 2 threads", {2, StepKernel::pipelined}},
        {"pipelined, 3 threads", {3, StepKernel::pipelined}},
        {"pipelined, all threads", {all > 3 ? all : 4, StepKernel::pipelined}},
    };
    for (const Scenario& sc : step_scenarios(VEXORBIA_EXAMPLES_DIR)) {
        const Outcome ref = run_with(sc, {1, StepKernel::checked});
        EXPECT_EQ(ref.fault, sc.fault) << sc.name;
        for (const Config& c : configs) {
            const Outcome out = run_with(sc, c.options);
            const std::string what = sc.name + ", " + c.name;
            EXPECT_EQ(out.fault, ref.fault) << what;
            EXPECT_EQ(out.cut_at, ref.cut_at) << what << ": where the fault cut the step short";
            ASSERT_EQ(out.steps.size(), ref.steps.size()) << what;
            std::string where;
            for (std::size_t k = 0; k < ref.steps.size(); ++k) {
                ASSERT_EQ(out.steps[k].size(), ref.steps[k].size()) << what;
                ASSERT_TRUE(same_bodies(out.steps[k].data(), ref.steps[k].data(),
                                        static_cast<std::int32_t>(ref.steps[k].size()), &where))
                    << what << ": step " << k + 1 << ", " << where;
            }
            EXPECT_TRUE(same_state(out.final_state, ref.final_state, &where))
                << what << ": after the run, " << where;
            EXPECT_TRUE(out.ops == ref.ops) << what << ": the lines differ";
        }
    }
}

} // namespace
} // namespace vx
