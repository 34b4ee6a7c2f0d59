// SPDX-License-Identifier: MIT
// The portable build has no x87 code: no lanes, and every system of a sweep
// runs the ordinary way.
#include "sim/interleaved_pairs.h"

namespace vx {

struct InterleavedPairs::Lanes {};

bool InterleavedPairs::available() { return false; }

InterleavedPairs::InterleavedPairs() : lanes_(new Lanes) {}

InterleavedPairs::~InterleavedPairs() = default;

std::uint64_t InterleavedPairs::start(int, const SystemState&, std::int32_t, std::int32_t)
{
    return 0;
}

std::uint32_t InterleavedPairs::step(int) { return 0; }

void InterleavedPairs::finish(int, SystemState&) const {}

void InterleavedPairs::move(int, int) {}

} // namespace vx
