// SPDX-License-Identifier: MIT
// The portable build has no x87 code: no lanes, and every system of a sweep
// runs the ordinary way.
#include "sim/interleaved_pairs.h"

namespace vx {

struct InterleavedPairs::Lanes {};

bool InterleavedPairs::available() { return false; }

InterleavedPairs::InterleavedPairs() : lanes_(new Lanes) {}

InterleavedPairs::~InterleavedPairs() = default;

bool InterleavedPairs::start(int, const SystemState&, std::int32_t, std::int32_t) { return false; }

InterleavedPairs::Steps InterleavedPairs::step(int) { return {}; }

void InterleavedPairs::finish(int, SystemState&) const {}

void InterleavedPairs::move(int, int) {}

} // namespace vx
