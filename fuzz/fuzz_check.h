// What the fuzz targets share: a check that stops the fuzzer with a message
// (libFuzzer then saves the input), and a state's fields by bit pattern.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/body.h"

namespace vx::fuzz {

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::abort();
}

inline void check(bool ok, const std::string& what)
{
    if (!ok)
        fail(what);
}

inline std::string hex(double v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return buf;
}

// Every field of a state, the run state and the whole array included; two
// states with equal dumps are the same system, bit for bit.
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

} // namespace vx::fuzz
