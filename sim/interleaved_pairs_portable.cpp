// SPDX-License-Identifier: MIT
// The portable build has no x87 code: no lanes, and every system of a sweep
// runs the ordinary way.
#include "sim/interleaved_pairs.h"

namespace vx {

struct InterleavedPairs::Lanes {};

bool InterleavedPairs::available() { return false; }

bool InterleavedPairs::guarded_available() { return false; }

void InterleavedPairs::use_guarded(bool) {}

InterleavedPairs::InterleavedPairs() : lanes_(new Lanes), guarded_(false) {}

int InterleavedPairs::capacity() const { return 0; }

InterleavedPairs::~InterleavedPairs() = default;

bool InterleavedPairs::start(int, const SystemState&, std::int32_t, std::int32_t) { return false; }

InterleavedPairs::Steps InterleavedPairs::step(int) { return {}; }

void InterleavedPairs::finish(int, SystemState&) const {}

void InterleavedPairs::move(int, int) {}

} // namespace vx
