// SPDX-License-Identifier: MIT
// A state written out field by field, doubles by bit pattern, for tests and
// fuzz targets that compare systems: two states with equal dumps are the
// same system, bit for bit, the whole array included.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/body.h"

namespace vx {

// The 16 hex digits of a double's bit pattern.
inline std::string hex(double v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return buf;
}

// Every field of a state, the run state and the whole array included.
inline std::string dump(const SystemState& s)
{
    std::string out = std::to_string(s.body_count) + " " + hex(s.dt) + " " + hex(s.steps) + " " +
                      hex(s.xs) + " " + hex(s.ys) + " " + std::to_string(s.ox) + " " +
                      std::to_string(s.oy) + " " + std::to_string(s.oz) + " array " +
                      (s.bodies.is_none() ? "none" : std::to_string(s.bodies.size())) + "\n";
    for (std::int32_t i = 0; !s.bodies.is_none() && i < s.bodies.size(); ++i) {
        const TBody& b = s.bodies[i];
        out += hex(b.mass);
        for (const Vec3* v : {&b.pos, &b.vel, &b.pos0, &b.vel0, &b.acc})
            out += " " + hex(v->x) + " " + hex(v->y) + " " + hex(v->z);
        out += b.active ? " active\n" : " inactive\n";
    }
    return out;
}

} // namespace vx
