/*
 * Writes a run's CSV trace and works out the energy and momentum totals taken at either end of it.
 * A Trace opens its file and writes the header and the step 0 row on construction, takes
 * after_step for the steps that follow, and needs finish for the last row and for write errors to
 * surface. It holds a reference to the state, which must outlive it and is read afresh for each
 * row. The totals come from the start values or the current ones, and print_energy compares two
 * such sets.
 */
#include "cli/diagnostics.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "sim/physics.h"

namespace vx {

namespace {
// A rough step count, only to space the trace rows.
double expected_steps(const SystemState& s)
{
    const double total = s.dt * s.steps;
    if (!(total > 0) || !std::isfinite(total))
        return 0;
    if (s.dt < 1)
        return std::ceil(s.steps);
    // With dt 2.5 and steps 100 the span is 250, and steps of floor(2.5) = 2 give 125.
    return std::ceil(total / std::floor(s.dt));
}
} // namespace

Trace::Trace(const std::string& path, const SystemState& s, std::uint64_t every)
    : path_(path), s_(s), every_(every), out_(std::fopen(path.c_str(), "wb"))
{
    if (!out_)
        throw FileFailure(path + ": " + std::strerror(errno));
    if (every_ == 0) {
        const double k = std::ceil(expected_steps(s) / 10000);
        // 25000 expected steps give k = 3, about 8300 rows; an estimate of 0 gives k = 0 and so a
        // row at every step. The upper bound keeps the cast within 64 bits.
        every_ = k >= 1 && k < 1e18 ? static_cast<std::uint64_t>(k) : 1;
    }
    for (std::int32_t i = 0; i < s.body_count; ++i)
        if (s.bodies[i].active)
            traced_.push_back(i);
    std::fputs("step,time", out_);
    for (std::int32_t i : traced_)
        std::fprintf(out_, ",x%d,y%d,z%d,vx%d,vy%d,vz%d", i, i, i, i, i, i);
    std::fputc('\n', out_);
    row(0, true);
}

Trace::~Trace()
{
    if (out_)
        std::fclose(out_);
}

void Trace::row(std::uint64_t step, bool initial)
{
    std::fprintf(out_, "%llu,%.17g", static_cast<unsigned long long>(step),
                 static_cast<double>(step) * s_.dt);
    for (std::int32_t i : traced_) {
        const TBody& b = s_.bodies[i];
        if (!initial && !b.active) {
            // Six commas stand for six empty fields, so the row keeps the header's column count.
            std::fputs(",,,,,,", out_);
            continue;
        }
        const Vec3& p = initial ? b.pos0 : b.pos;
        const Vec3& v = initial ? b.vel0 : b.vel;
        std::fprintf(out_, ",%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", p.x, p.y, p.z, v.x, v.y, v.z);
    }
    std::fputc('\n', out_);
    last_written_ = step;
}

void Trace::after_step(std::uint64_t step)
{
    last_step_ = step;
    if (step % every_ == 0)
        row(step, false);
}

void Trace::finish()
{
    // With no step taken both counters are 0, and the step 0 row is not repeated.
    if (last_step_ != last_written_)
        row(last_step_, false);
    // The error flag is read before fclose, which ends the stream; fclose flushes, so its own
    // failure counts too. The null out_ then keeps the destructor from closing a second time.
    const bool failed = std::ferror(out_) != 0;
    const int closed = std::fclose(out_);
    out_ = nullptr;
    if (failed || closed != 0)
        throw FileFailure(path_ + ": cannot write the trace");
}

Invariants invariants(const SystemState& s, bool initial)
{
    const double g = -neg_gravity;
    Invariants r;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& a = s.bodies[i];
        if (!a.active)
            continue;
        const Vec3& p = initial ? a.pos0 : a.pos;
        const Vec3& v = initial ? a.vel0 : a.vel;
        r.energy += 0.5 * a.mass * (v.x * v.x + v.y * v.y + v.z * v.z);
        r.px += a.mass * v.x;
        r.py += a.mass * v.y;
        r.pz += a.mass * v.z;
        r.momentum_scale += std::abs(a.mass) * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        for (std::int32_t j = i + 1; j < s.body_count; ++j) {
            const TBody& b = s.bodies[j];
            if (!b.active)
                continue;
            const Vec3& q = initial ? b.pos0 : b.pos;
            const double r2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                              (p.z - q.z) * (p.z - q.z);
            // Two bodies at one point would divide by zero, so their pair adds nothing.
            if (r2 > 0)
                r.energy -= g * a.mass * b.mass / std::sqrt(r2);
        }
    }
    return r;
}

void print_energy(const Invariants& a, const Invariants& b)
{
    const double de = a.energy != 0 ? std::abs(b.energy - a.energy) / std::abs(a.energy)
                                    : std::abs(b.energy - a.energy);
    const double dp = std::sqrt((b.px - a.px) * (b.px - a.px) + (b.py - a.py) * (b.py - a.py) +
                                (b.pz - a.pz) * (b.pz - a.pz));
    const double dps = a.momentum_scale != 0 ? dp / a.momentum_scale : dp;
    std::printf("energy start %.17g J\nenergy end %.17g J\nenergy drift %.3e\n", a.energy,
                b.energy, de);
    std::printf("momentum start %.17g %.17g %.17g kg m/s\n", a.px, a.py, a.pz);
    std::printf("momentum end %.17g %.17g %.17g kg m/s\n", b.px, b.py, b.pz);
    std::printf("momentum drift %.3e\n", dps);
}

} // namespace vx
