// SPDX-License-Identifier: MIT
// The systems that tests and benchmarks run: the built-in one, the
// examples, rings, seeded random systems and the edge cases of the step,
// each a named, self-contained system with its own dt, steps and view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/body.h"
#include "sim/sample_systems.h"
#include "tests/support/bits.h"

namespace vx {

// Bodies set to their input, as a run starts them.
void reset_to_input(SystemState& s);

// n bodies drawn from the seed over wide ranges: masses from 1e-3 to 1e32
// kg (some negative, some zero), distances from 1 m to 1e14 m, some bodies
// on top of others and some switched off. The same seed gives the same
// system on every machine.
SystemState random_system(std::uint64_t seed, std::int32_t n);

struct Scenario {
    std::string name;
    SystemState state;
    // What the run of this system ends with: "" or a fault's message.
    std::string fault;
};

// The table the step's implementations are checked on: the built-in
// system, the examples (read from examples_dir), random systems of 1 to
// 300 bodies and the edge cases, each with a few steps.
std::vector<Scenario> step_scenarios(const std::string& examples_dir);

// Every run-state field of n records, to the bit: pos, vel, acc, active;
// where they differ, `where` names the first body and field.
bool same_bodies(const TBody* a, const TBody* b, std::int32_t n, std::string* where = nullptr);
// The same for every record of two states of as many bodies.
bool same_state(const SystemState& a, const SystemState& b, std::string* where = nullptr);

} // namespace vx
