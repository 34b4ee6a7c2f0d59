// SPDX-License-Identifier: MIT
#include "sim/body.h"

#include <bit>
#include <new>

namespace vx {

// Allocates, clears, copies and releases the body records of a system state. set_defaults and
// copy_state both take their array from alloc_bodies, whose records start out cleared, so
// set_defaults writes only the fields that differ from zero.
void clear_body(TBody& b) { b = TBody{}; }

BodyArray alloc_bodies(std::int32_t n)
{
    // A negative n becomes 0, and new[] of length 0 still returns a non-null pointer, so the
    // result is empty but not none.
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    BodyArray a;
    // new[] checks count * sizeof(TBody) for wrap-around and reports it as
    // bad_array_new_length, a bad_alloc.
    a.data_.reset(new (std::nothrow) TBody[count]);
    if (!a.data_)
        throw OutOfMemoryError();
    a.size_ = static_cast<std::int32_t>(count);
    for (std::size_t i = 0; i < count; ++i)
        clear_body(a.data_[i]);
    return a;
}

void clear_bodies(SystemState& s)
{
    for (std::int32_t i = 0; i < s.body_count; ++i)
        clear_body(s.bodies[i]);
}

// With body_count still above 0, clear_bodies must not follow before a new allocation: it would
// index a null array.
void free_bodies(SystemState& s) { s.bodies = BodyArray(); }

SystemState copy_state(const SystemState& s)
{
    SystemState c;
    c.body_count = s.body_count;
    c.dt = s.dt;
    c.steps = s.steps;
    c.xs = s.xs;
    c.ys = s.ys;
    c.ox = s.ox;
    c.oy = s.oy;
    c.oz = s.oz;
    // Without this test none would become an empty array, since alloc_bodies(0) is not none.
    if (!s.bodies.is_none()) {
        c.bodies = alloc_bodies(s.bodies.size());
        for (std::int32_t i = 0; i < s.bodies.size(); ++i)
            c.bodies[i] = s.bodies[i];
    }
    return c;
}

void set_defaults(SystemState& s)
{
    s.body_count = 2;
    // With 3640 steps the run spans 8640 * 3640 = 31449600 s, or 364 days.
    s.dt = 8640.0;
    s.steps = 3640.0;
    s.xs = 4e11;
    s.ys = 4e11;
    s.ox = -45;
    s.oy = -45;
    s.oz = 0;
    s.bodies = alloc_bodies(2);

    TBody& star = s.bodies[0];
    // One unit in the last place below the double nearest to 2e30.
    star.mass = std::bit_cast<double>(std::uint64_t{0x46393E5939A08CE9});
    star.active = true;

    TBody& planet = s.bodies[1];
    planet.mass = 6e24;
    planet.pos0 = {1.5e11, 0, 0};
    planet.vel0 = {0, 30000, 0};
    planet.active = true;
}

} // namespace vx
