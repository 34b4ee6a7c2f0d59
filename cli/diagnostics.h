// What the command-line tool reports beside a run: the CSV trace of the
// bodies and the energy and momentum check. Both only read the state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/body.h"

namespace vx {

// A file that the tool could not create or write; what() names it.
class FileFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes "step,time" and the position and velocity of every body active at
// the start, at step 0 and then after every K-th step and the last one.
// A body switched off later keeps empty fields.
class Trace {
public:
    // every = 0 picks K so that about 10000 rows come out.
    Trace(const std::string& path, const SystemState& s, std::uint64_t every);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void after_step(std::uint64_t step);
    // Writes the last row if it is not written yet and closes the file.
    void finish();

private:
    void row(std::uint64_t step, bool initial);

    std::string path_;
    const SystemState& s_;
    std::uint64_t every_;
    std::uint64_t last_step_ = 0;
    std::uint64_t last_written_ = 0;
    std::vector<std::int32_t> traced_;
    std::FILE* out_;
};

// Total energy (J) and momentum (kg m/s) of the active bodies, in double.
struct Invariants {
    double energy = 0;
    double px = 0, py = 0, pz = 0;
    double momentum_scale = 0; // sum of |m v|, to judge the momentum's drift
};

// initial: from pos0 and vel0 (before a run), else from pos and vel.
Invariants invariants(const SystemState& s, bool initial);

void print_energy(const Invariants& start, const Invariants& end);

} // namespace vx
