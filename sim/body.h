// SPDX-License-Identifier: MIT
// The system state: the body record, the run and view settings, and the
// owned array of bodies. Invariant: whenever body_count > 0, bodies holds at
// least body_count records; a body_count of 0 or less means no bodies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sim/out_of_memory.h"

namespace vx {

struct Vec3 {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

// One body (the T is the record's given name): input (mass, pos0, vel0),
// run state (pos, vel, acc) and the flag saying it still takes part.
struct TBody {
    double mass = 0; // kg, input; may be negative; 0 makes the body inactive
    Vec3 pos;        // m, current position (run state)
    Vec3 vel;        // m/s, current velocity (run state)
    Vec3 pos0;       // m, initial position (input); a run starts from it
    Vec3 vel0;       // m/s, initial velocity (input); a run starts from it
    // The body moves, attracts and is drawn. Set to mass != 0 when the input
    // is taken; cleared only by the light-speed test; a run never sets it.
    bool active = false;
    Vec3 acc; // m/s^2, written by the last compute_acceleration of this body
};

// An owned array of bodies, or none. alloc_bodies(0) is empty but not none.
class BodyArray {
public:
    BodyArray() = default;
    bool is_none() const { return !data_; }
    std::int32_t size() const { return size_; }
    TBody* data() { return data_.get(); }
    const TBody* data() const { return data_.get(); }
    TBody& operator[](std::int32_t i) { return data_[static_cast<std::size_t>(i)]; }
    const TBody& operator[](std::int32_t i) const { return data_[static_cast<std::size_t>(i)]; }

private:
    friend BodyArray alloc_bodies(std::int32_t n);
    std::unique_ptr<TBody[]> data_;
    std::int32_t size_ = 0;
};

// The run and view settings and the bodies, in the order of the system file.
struct SystemState {
    // Bodies in use; 0 or less means none.
    std::int32_t body_count = 0;
    // s, the time step.
    double dt = 0;
    // Number of steps: a real, may be fractional; a run only uses dt * steps.
    double steps = 0;
    // m, observation area: the world width of the map, also the numerator
    // factor of the perspective.
    double xs = 0;
    // m, viewing distance added to the depth in the perspective, also the
    // world height of the map.
    double ys = 0;
    // Rotations about x, y and z in whole degrees, applied in that order.
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    std::int32_t oz = 0;
    // Owned; holds at least body_count records when body_count > 0.
    BodyArray bodies;
};

void clear_body(TBody& b);

// A new array of n cleared records (none for n <= 0: empty, not none).
// Throws OutOfMemoryError when the memory cannot be had.
BodyArray alloc_bodies(std::int32_t n);

// Clears records 0 .. body_count - 1.
void clear_bodies(SystemState& s);

// Releases the array; body_count stays.
void free_bodies(SystemState& s);

// A whole copy of a state, every record of its array included (none stays
// none). Throws OutOfMemoryError.
SystemState copy_state(const SystemState& s);

// The built-in two-body system and settings.
void set_defaults(SystemState& s);

} // namespace vx
