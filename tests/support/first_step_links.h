// SPDX-License-Identifier: MIT
// Every sum link of a system's first step, in the order the passes chain
// them, for the tests and benchmarks of the guarded FMA link (x87 build
// only): each active body's pair terms with every active body, each
// component's link through the guard and through the x87 link, the sum
// carried on by the x87 link. Cost: n^2 pair terms.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/body.h"
#include "sim/physics.h"
#include "sim/x87/pair_terms.h"
#include "sim/x87/sum_link.h"

namespace vx {

// One link: the product's factors and the sum before it, whether the guard
// flagged it, its FMA result f and the x87 link's double.
struct FirstStepLink {
    double k, d, acc;
    bool flagged;
    double f, x87;
};

template <class Visit>
void for_each_first_step_link(const SystemState& s, Visit visit)
{
    std::vector<pass::Source> src;
    for (std::int32_t i = 0; i < s.body_count; ++i)
        if (s.bodies[i].active) {
            const Vec3& p = s.bodies[i].pos0;
            src.push_back({p.x, p.y, p.z, s.bodies[i].mass, neg_gm_of(s.bodies[i].mass)});
        }
    for (const pass::Source& me : src) {
        double acc[3] = {0, 0, 0};
        for (const pass::Source& o : src) {
            pass::Term t;
            pass::pair_term(me.x, me.y, me.z, o, t);
            const double d[3] = {t.dx, t.dy, t.dz};
            double f[3];
            const unsigned flags = pass::guarded_links(t.k, d, acc, f);
            for (int c = 0; c < 3; ++c) {
                const double x87 = pass::x87_link(t.k, d[c], acc[c]);
                visit(FirstStepLink{t.k, d[c], acc[c], (flags >> c & 1) != 0, f[c], x87});
                acc[c] = x87;
            }
        }
    }
}

} // namespace vx
