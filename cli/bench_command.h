// SPDX-License-Identifier: MIT
// `vexorbia-cli bench`: the speed table of the step on this machine, beside
// the machine's floors and the yardsticks.
#pragma once

#include <cstdint>

namespace vx::cli {

// Prints this machine's floors (x87 builds only), then ns per pair term for
// 2 to 3000 bodies: the yardsticks (the plain and the checked transcription,
// the straightforward loop) beside the program's kernel on 1, 2, 4 and 8
// threads and the default count, every figure's ratio to each floor and
// yardstick, and the built-in run end to end; returns the exit code (0).
int bench_command();

#ifndef VEXORBIA_ARITHMETIC_PORTABLE
// The floors of a pair term on this machine's x87 unit, in seconds for the
// given count (the caller takes the least of several runs):
// one FDIV and one FSQRT on each of `elements` independent values, the
// throughput the pair term's divide and root cannot beat;
double divide_root_seconds(std::int64_t elements);
// `links` rounded sum links chained (`faddl acc; fstpl acc`: one x87 add
// of a double into a double accumulator in memory, rounded by the store),
// the latency each pull's sum pays per pair term on one chain.
double sum_link_seconds(std::int64_t links);
#endif

} // namespace vx::cli
