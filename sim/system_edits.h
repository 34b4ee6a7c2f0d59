// SPDX-License-Identifier: MIT
// The rules of editing a system that every front end applies: the body
// array resized for a new count, the body table's cells read into a body
// and written from it, and whether a changed system still moves as before.
// Invariant: every edit keeps the body array invariant of sim/body.h, and
// an edit that fails leaves the state whole.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "sim/body.h"

namespace vx {

// The new array for a count cannot be had; the old bodies and their count
// stay. what() is the English text, "Out of memory for N bodies; the
// system keeps its K bodies" ("its 1 body" for one).
class NoRoomForBodies : public std::runtime_error {
public:
    NoRoomForBodies(std::int32_t wanted, std::int32_t kept);
    std::int32_t wanted() const noexcept { return wanted_; }
    std::int32_t kept() const noexcept { return kept_; }

private:
    std::int32_t wanted_;
    std::int32_t kept_;
};

// The body array for the count just stored in s, which had old_count
// bodies: the first min(count, old_count) records kept whole, the rest
// cleared. The new array is had before the old one goes, so that running
// out of memory (NoRoomForBodies) puts old_count back with the old bodies.
// A count below 1 changes nothing and returns false: the settings flow
// ends there, with no table and no run.
bool resize_bodies(SystemState& s, std::int32_t old_count);

// The body table's rows 1 to 7: mass, pos0 x, y, z, vel0 x, y, z.
constexpr int body_quantities = 7;

// The value of a body table row (1 to 7) of b.
double body_quantity(const TBody& b, int row);

// Stores a body table row (1 to 7) into b. A mass also sets `active` by a
// signalling comparison with zero: a mass that is not a number is stored,
// then raises the invalid operation (FloatingPointError), which ends the
// reading of the table at this body.
void set_body_quantity(TBody& b, int row, double value);

// Everything of a system that a run reads, apart from the view, is the
// same to the bit: a path kept from a run of a can draw b under any view.
bool same_motion(const SystemState& a, const SystemState& b);

} // namespace vx
