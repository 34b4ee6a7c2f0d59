// The CSV trace of a run: time, positions and velocities of the bodies,
// written through an output file: atomic, so a file appears only when the
// trace is done, or straight to standard output or a pipe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/output_file.h"
#include "sim/body.h"

namespace vx {

// Writes "step,time" and the position and velocity of every body active at
// the start, at step 0 and then after every K-th step and the last one.
// A body switched off later keeps empty fields.
class Trace {
public:
    // every = 0 picks K so that about 10000 rows come out. Throws FileError.
    Trace(const std::string& path, const SystemState& s, std::uint64_t every);

    void after_step(std::uint64_t step);
    // Writes the last row if it is not written yet and puts the file in
    // place; throws FileError.
    void finish();
    const OutputFile& output() const { return out_; }

private:
    void row(std::uint64_t step, bool initial);
    void put(const char* text, int length);

    const SystemState& s_;
    std::uint64_t every_;
    std::uint64_t last_step_ = 0;
    std::uint64_t last_written_ = 0;
    std::vector<std::int32_t> traced_;
    OutputFile out_;
};

} // namespace vx
