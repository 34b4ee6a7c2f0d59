// SPDX-License-Identifier: MIT
#include "sim/system_edits.h"

#include <algorithm>
#include <bit>
#include <string>

#include "sim/fp.h"

namespace vx {

namespace {

// Resizes a system's body array, reads and writes single body values by row, and compares two
// systems. A resize fills a separate array and swaps it in last. Reading and writing share one
// row-to-field table, so their row order cannot differ.
std::string no_room_text(std::int32_t wanted, std::int32_t kept)
{
    return "Out of memory for " + std::to_string(wanted) + " bodies; the system keeps its " +
           std::to_string(kept) + (kept == 1 ? " body" : " bodies");
}

// The body table's rows in order; row 1 is the mass.
template <class Body>
auto* quantity(Body& b, int row)
{
    // The pointer type follows Body's constness, so a const body gives read-only pointers.
    decltype(&b.mass) const fields[body_quantities] = {&b.mass,   &b.pos0.x, &b.pos0.y, &b.pos0.z,
                                                       &b.vel0.x, &b.vel0.y, &b.vel0.z};
    // Rows count from 1: row 5 is fields[4], vel0.x.
    return fields[row - 1];
}

// Unlike ==, this tells +0 from -0 and matches a NaN with the same bits.
bool same_bits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_vec(const Vec3& a, const Vec3& b)
{
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

} // namespace

NoRoomForBodies::NoRoomForBodies(std::int32_t wanted, std::int32_t kept)
    : std::runtime_error(no_room_text(wanted, kept)), wanted_(wanted), kept_(kept)
{}

bool resize_bodies(SystemState& s, std::int32_t old_count)
{
    if (s.body_count < 1)
        return false;
    BodyArray fresh;
    try {
        fresh = alloc_bodies(s.body_count);
    } catch (const OutOfMemoryError&) {
        // Saved before the rollback overwrites it, since the message needs it.
        const std::int32_t wanted = s.body_count;
        s.body_count = old_count;
        throw NoRoomForBodies(wanted, std::max(old_count, 0));
    }
    // From 3 bodies to 5 this is 3, from 5 to 2 it is 2; a negative old_count copies nothing.
    const std::int32_t kept = std::min(s.body_count, old_count);
    for (std::int32_t i = 0; i < kept; ++i)
        fresh[i] = s.bodies[i];
    free_bodies(s);
    s.bodies = std::move(fresh);
    return true;
}

double body_quantity(const TBody& b, int row) { return *quantity(b, row); }

void set_body_quantity(TBody& b, int row, double value)
{
    *quantity(b, row) = value;
    // If the comparison throws, active keeps its earlier value beside the new mass.
    if (row == 1)
        b.active = !fp::equal(value, 0);
}

bool same_motion(const SystemState& a, const SystemState& b)
{
    // Equal counts come first, so one index serves both arrays below.
    if (a.body_count != b.body_count || !same_bits(a.dt, b.dt) || !same_bits(a.steps, b.steps))
        return false;
    for (std::int32_t i = 0; i < a.body_count; ++i) {
        const TBody& p = a.bodies[i];
        const TBody& q = b.bodies[i];
        if (p.active != q.active || !same_bits(p.mass, q.mass) || !same_vec(p.pos0, q.pos0) ||
            !same_vec(p.vel0, q.vel0))
            return false;
    }
    return true;
}

} // namespace vx
