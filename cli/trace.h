// SPDX-License-Identifier: MIT
// The CSV trace of a run: time, positions and velocities of the bodies,
// written through an output file: atomic, so a file appears only when the
// trace is done, or straight to standard output or a pipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/output_file.h"
#include "sim/body.h"

namespace vx::cli {

// The wide form has one row per sample: "step,time_s" and x1_m .. vz1_m_s
// for every body active at the start (numbered from 1); a body switched off
// later keeps empty fields. The long form has one row per body and sample:
// "step,time_s,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s", and no rows for a
// body once it is switched off.
enum class TraceFormat { wide, long_rows };

// A trace's bytes in memory, in pieces of at most 1 MiB: growing never
// copies, so the memory held is the bytes and at most one piece more.
using TraceBytes = std::vector<std::string>;

// Samples at step 0, then after every K-th step and after the last one.
class Trace {
public:
    // Writes into `out`, opened by the caller and kept open while the
    // trace lives; every = 0 picks K so that about 10000 samples come out.
    // With a copy_limit, every byte also goes to a copy in memory as long
    // as it stays within that many bytes; past them the copy is dropped.
    Trace(OutputFile& out, const SystemState& s, std::uint64_t every,
          TraceFormat format = TraceFormat::wide, std::size_t copy_limit = 0);

    void after_step(std::uint64_t step);
    // Writes the last row if it is not written yet and puts the file in
    // place; throws FileError.
    void finish();
    const OutputFile& output() const { return out_; }
    // The whole trace as written, when a copy was asked for and fitted its
    // limit; nullopt otherwise. Leaves no copy behind.
    std::optional<TraceBytes> take_copy();

private:
    void row(std::uint64_t step, bool initial);
    void put(const char* text, int length);
    void emit(std::string_view bytes);

    const SystemState& s_;
    std::uint64_t every_;
    TraceFormat format_;
    std::uint64_t last_step_ = 0;
    std::uint64_t last_written_ = 0;
    std::vector<std::int32_t> traced_;
    OutputFile& out_;
    std::size_t copy_limit_;
    std::size_t copied_ = 0;
    std::optional<TraceBytes> copy_;
};

} // namespace vx::cli
