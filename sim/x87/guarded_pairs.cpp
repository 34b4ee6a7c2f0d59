// SPDX-License-Identifier: MIT
// The guarded two-body step of eight lanes in AVX-512 code chosen at run
// time (the build assumes none of it).
//
// Each formula's x87 value s is its exact value e with extended roundings:
// |s - e| <= dev, a bound stated at each formula in units of u = 2^-64 (the
// relative error of one rounding to 64 bits). The code forms f, the double
// nearest e as far as it can tell, and rho, e - f to within err (error-free
// transformations: TwoSum, FMA residuals), then keeps f only where
//     |rho| + margin < h,   margin >= dev + err,
// h being half the gap below |f| (as for the sum link, sum_link_guard.h: 0
// below 2^-969, so zeros, subnormals and the residuals' underflow never
// pass). Then s lies strictly inside f's rounding interval, and the store
// that rounds s to a double gives f. Every margin below carries a sixteenth
// more than its bound, which dwarfs the roundings of the test itself. A
// NaN or an infinity anywhere fails the comparison. Results exact in
// doubles (a zero difference, a zero factor) are kept by their own tests.
#include "sim/x87/guarded_pairs.h"

#include <immintrin.h>

#include <bit>

namespace vx::x87 {

namespace {

#define VX_GUARDED __attribute__((target("avx512f,fma"), always_inline)) inline

using V = __m512d;
using M = __mmask8;

VX_GUARDED V all(double v) { return _mm512_set1_pd(v); }

VX_GUARDED V bits_and(V a, std::uint64_t mask)
{
    return _mm512_castsi512_pd(
        _mm512_and_si512(_mm512_castpd_si512(a), _mm512_set1_epi64(static_cast<long long>(mask))));
}

// Half the gap below |f| (of abs_f = |f|), as sum_link_guard.h forms it.
VX_GUARDED V half_gap(V abs_f)
{
    return bits_and(_mm512_mul_pd(abs_f, all(0x1p-53 * (1 - 0x1p-53))), 0x7FF0000000000000u);
}

// The lanes where |rho| + margin < h(f).
VX_GUARDED M inside_interval(V rho, V margin, V abs_f)
{
    return _mm512_cmp_pd_mask(_mm512_add_pd(_mm512_abs_pd(rho), margin), half_gap(abs_f),
                              _CMP_LT_OQ);
}

VX_GUARDED M is_zero(V v) { return _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_EQ_OQ); }

struct Sum {
    V s, e; // s = RN(a + b), e = a + b - s exactly
};

VX_GUARDED Sum two_sum(V a, V b)
{
    const V s = _mm512_add_pd(a, b);
    const V bb = _mm512_sub_pd(s, a);
    return {s, _mm512_add_pd(_mm512_sub_pd(a, _mm512_sub_pd(s, bb)), _mm512_sub_pd(b, bb))};
}

// The same where |a| >= |b| (Fast2Sum).
VX_GUARDED Sum fast_two_sum(V a, V b)
{
    const V s = _mm512_add_pd(a, b);
    return {s, _mm512_sub_pd(b, _mm512_sub_pd(s, a))};
}

// Where f is normal and rho a multiple of 2^-63 of |f|'s power of two, e
// has at most 64 bits: the x87 rounds only once, to f, ties included (they
// are common where e has 54 or 55 bits). big, 1.5 2^-11 of that power,
// rounds rho to such a multiple.
VX_GUARDED M has_64_bits(V rho, V abs_f)
{
    const V big = _mm512_mul_pd(bits_and(abs_f, 0x7FF0000000000000u), all(0x1.8p-11));
    return _mm512_cmp_pd_mask(_mm512_sub_pd(_mm512_add_pd(rho, big), big), rho, _CMP_EQ_OQ) &
           _mm512_cmp_pd_mask(abs_f, all(0x1p-969), _CMP_GE_OQ);
}

// d = RN(a - b): dev u |e| <= u (1 + 2^-52) |f|, err 0 (TwoSum is exact).
// An exact difference (rho = 0) is the x87's too, zeros' signs included,
// and so is one of at most 64 bits.
VX_GUARDED V difference(V a, V b, M& ok)
{
    // TwoSum of a and -b, with -b's operations negated.
    const V f = _mm512_sub_pd(a, b);
    const V back = _mm512_sub_pd(f, a);
    const V rho = _mm512_sub_pd(_mm512_sub_pd(a, _mm512_sub_pd(f, back)), _mm512_add_pd(b, back));
    const V abs_f = _mm512_abs_pd(f);
    ok &= inside_interval(rho, _mm512_mul_pd(abs_f, all(0x1.1p-64)), abs_f) | is_zero(rho) |
          has_64_bits(rho, abs_f);
    return f;
}

// r2 = RN((dx dx + dy dy) + dz dz), all terms at least 0: dev 3u (1 + u) e
// (three roundings; two where dz = 0, which the x87 leaves out); the
// squares exact as p + q by FMA, summed by two TwoSums, their errors and
// the q added in doubles: err below 2^-101 e.
VX_GUARDED V square_sum(V dx, V dy, V dz, M& ok)
{
    const V px = _mm512_mul_pd(dx, dx), py = _mm512_mul_pd(dy, dy), pz = _mm512_mul_pd(dz, dz);
    const V qx = _mm512_fmsub_pd(dx, dx, px), qy = _mm512_fmsub_pd(dy, dy, py),
            qz = _mm512_fmsub_pd(dz, dz, pz);
    const Sum a = two_sum(px, py);
    const Sum b = two_sum(a.s, pz);
    const V lo = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(a.e, b.e), _mm512_add_pd(qx, qy)), qz);
    const Sum r = fast_two_sum(b.s, lo); // |lo| is below 2^-50 b.s
    const V abs_f = _mm512_abs_pd(r.s);
    ok &= inside_interval(r.e, _mm512_mul_pd(abs_f, all(0x1.9p-63)), abs_f);
    return r.s;
}

// r3 = RN(sqrt(r2) r2), r2 a kept r2 (at least 2^-969): dev 2u (1 + u) e.
// q = RN(sqrt(r2)) and res = r2 - q q exactly (FMA); sqrt(r2) = q + res /
// (2q) to 2^-104 q, and r2 res / (2q) = res q / 2 to 2^-51 of it; q r2 exact
// as P + its FMA residual: err below 2^-101 e.
VX_GUARDED V root_cube(V r2, M& ok)
{
    // Masked, every lane: the plain form's undefined pass-through upsets
    // -Wuninitialized (so for the reciprocal below).
    const V q = _mm512_maskz_sqrt_pd(0xFF, r2);
    const V res = _mm512_fnmadd_pd(q, q, r2);
    const V p = _mm512_mul_pd(q, r2);
    const V lo =
        _mm512_add_pd(_mm512_fmsub_pd(q, r2, p), _mm512_mul_pd(_mm512_mul_pd(res, q), all(0.5)));
    const Sum r = fast_two_sum(p, lo); // |lo| is below 2^-51 p
    const V abs_f = _mm512_abs_pd(r.s);
    ok &= inside_interval(r.e, _mm512_mul_pd(abs_f, all(0x1.1p-63)), abs_f);
    return r.s;
}

// k = RN(gm / r3), gm = high + low the extended -G m: dev u |e|. qk =
// RN(high / r3); rem = high - qk r3 exactly (FMA; no underflow, |high| at
// least 2^-900 and r3 at least 2^-969); (rem + low) / r3 by a reciprocal to
// 2^-14: err below 2^-66 |e| + 2^-104 |e|, so 1.5u covers dev + err. A
// zero gm (a massless body) gives the exact zero quotient. r3 is at most
// 2^1000, where the reciprocal is normal.
VX_GUARDED V pull_factor(V high, V low, V r3, M& ok)
{
    const V qk = _mm512_div_pd(high, r3);
    const V rem = _mm512_add_pd(_mm512_fnmadd_pd(qk, r3, high), low);
    // The correction is below 2^-51 |qk|.
    const Sum r = fast_two_sum(qk, _mm512_mul_pd(rem, _mm512_maskz_rcp14_pd(0xFF, r3)));
    const V abs_f = _mm512_abs_pd(r.s);
    const M usable = _mm512_cmp_pd_mask(r3, all(0x1p1000), _CMP_LT_OQ) &
                     _mm512_cmp_pd_mask(_mm512_abs_pd(high), all(0x1p-900), _CMP_GE_OQ);
    const M zero = is_zero(high);
    ok &= (inside_interval(r.e, _mm512_mul_pd(abs_f, all(0x1.8p-64)), abs_f) & usable) | zero;
    return _mm512_mask_blend_pd(zero, r.s, qk);
}

// ac = RN(k dc), +0 where k or dc is 0 (the x87 step's own zero): dev u |e|,
// rho the FMA residual, exact where kept.
VX_GUARDED V pull(V k, V d, M& ok)
{
    const V f = _mm512_mul_pd(k, d);
    const V abs_f = _mm512_abs_pd(f);
    const M zero = is_zero(k) | is_zero(d);
    ok &= inside_interval(_mm512_fmsub_pd(k, d, f), _mm512_mul_pd(abs_f, all(0x1.1p-64)), abs_f) |
          zero;
    return _mm512_maskz_mov_pd(static_cast<M>(~zero), f);
}

// n = RN((v dt + (a half_dt) dt) + c): with A = v dt, B = a half_dt dt,
// dev 2u |A| + 3u |B| + u |s| (five roundings; each term within one of its
// own), margin 4.25u (|A| + |B|) + 1.0625u |f|. A and B are exact as
// double pairs (FMA), their sum with c by two TwoSums and the low parts
// added, err below 2^-102 (|A| + |B| + |f|). Where v and a are 0 (a flat
// system's z), A and B are zeros, exact, and so is their sum with c, in
// doubles as in the x87 and in the same order: S2 is n, zeros' signs
// included.
VX_GUARDED V position(V c, V v, V a, V dt, V half_dt, M& ok)
{
    const V ah = _mm512_mul_pd(v, dt), al = _mm512_fmsub_pd(v, dt, ah);
    const V b1 = _mm512_mul_pd(a, half_dt), b1l = _mm512_fmsub_pd(a, half_dt, b1);
    const V bh = _mm512_mul_pd(b1, dt);
    const V bl = _mm512_add_pd(_mm512_fmsub_pd(b1, dt, bh), _mm512_mul_pd(b1l, dt));
    const Sum s1 = two_sum(ah, bh);
    const Sum s2 = two_sum(s1.s, c);
    const V lo = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(s1.e, s2.e), al), bl);
    const Sum r = two_sum(s2.s, lo);
    const V abs_f = _mm512_abs_pd(r.s);
    const V margin = _mm512_fmadd_pd(_mm512_add_pd(_mm512_abs_pd(ah), _mm512_abs_pd(bh)),
                                     all(0x1.1p-62), _mm512_mul_pd(abs_f, all(0x1.1p-64)));
    const M still = is_zero(v) & is_zero(a);
    ok &= inside_interval(r.e, margin, abs_f) | still;
    return _mm512_mask_blend_pd(still, r.s, s2.s);
}

// nv = RN(a dt + v): the sum link's guard (sum_link_guard.h), with k = a,
// d = dt, acc = v, and its bound: dev + err below 2^-64 (1 + 2^-50)
// (|g| + |f|), margin 1.0625u (|g| + |f|). Where a is 0, the FMA adds its
// exact zero product to v, as the x87 does.
VX_GUARDED V velocity(V v, V a, V dt, M& ok)
{
    const V f = _mm512_fmadd_pd(a, dt, v);
    const V g = _mm512_sub_pd(v, f);
    const V back = _mm512_sub_pd(g, v);
    const V err = _mm512_sub_pd(_mm512_sub_pd(v, _mm512_sub_pd(g, back)), _mm512_add_pd(f, back));
    const V rho = _mm512_add_pd(_mm512_fmadd_pd(a, dt, g), err);
    const V abs_f = _mm512_abs_pd(f);
    const V margin = _mm512_mul_pd(_mm512_add_pd(_mm512_abs_pd(g), abs_f), all(0x1.1p-64));
    ok &= inside_interval(rho, margin, abs_f) | is_zero(a);
    return f;
}

// Not faster than light: the x87's square of the speed is within
// (1 + 3u)(1 + 2^-53) of its exact value, this one within 3 2^-53 of it,
// so below the limit wherever this one is by 2^-48.
VX_GUARDED M slower_than_light(V vx, V vy, V vz, double limit)
{
    const V s2 = _mm512_fmadd_pd(vz, vz, _mm512_fmadd_pd(vy, vy, _mm512_mul_pd(vx, vx)));
    return _mm512_cmp_pd_mask(_mm512_mul_pd(s2, all(1 + 0x1p-48)), all(limit), _CMP_LT_OQ);
}

// Inside the safe region: the same operations, in the same order, as the
// lanes' scalar test.
VX_GUARDED M in_safe_region(const PairColumns& p, V x, V y, V z)
{
    const V r2 =
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(x, x), _mm512_mul_pd(y, y)), _mm512_mul_pd(z, z));
    const V depth = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_load_pd(p.depth_x), x),
                                                _mm512_mul_pd(_mm512_load_pd(p.depth_y), y)),
                                  _mm512_mul_pd(_mm512_load_pd(p.depth_z), z));
    return _mm512_cmp_pd_mask(r2, _mm512_load_pd(p.radius2), _CMP_LT_OQ) &
           _mm512_cmp_pd_mask(depth, _mm512_load_pd(p.least_depth), _CMP_GT_OQ);
}

struct Motion {
    V x, y, z, vx, vy, vz, ax, ay, az;
};

// Body b's pull from the other body standing at (ox, oy, oz), and its step.
VX_GUARDED Motion body_step(const PairColumns& p, int b, V ox, V oy, V oz, double light_limit,
                            M& ok)
{
    const V x = _mm512_load_pd(p.x[b]), y = _mm512_load_pd(p.y[b]), z = _mm512_load_pd(p.z[b]);
    const V vx = _mm512_load_pd(p.vx[b]), vy = _mm512_load_pd(p.vy[b]),
            vz = _mm512_load_pd(p.vz[b]);
    const V dt = _mm512_load_pd(p.dt), half_dt = _mm512_load_pd(p.half_dt);
    const V dx = difference(x, ox, ok), dy = difference(y, oy, ok), dz = difference(z, oz, ok);
    const V r2 = square_sum(dx, dy, dz, ok);
    const V r3 = root_cube(r2, ok);
    const V k = pull_factor(_mm512_load_pd(p.gm_high[b]), _mm512_load_pd(p.gm_low[b]), r3, ok);
    Motion m;
    m.ax = pull(k, dx, ok);
    m.ay = pull(k, dy, ok);
    m.az = pull(k, dz, ok);
    m.x = position(x, vx, m.ax, dt, half_dt, ok);
    m.y = position(y, vy, m.ay, dt, half_dt, ok);
    m.z = position(z, vz, m.az, dt, half_dt, ok);
    m.vx = velocity(vx, m.ax, dt, ok);
    m.vy = velocity(vy, m.ay, dt, ok);
    m.vz = velocity(vz, m.az, dt, ok);
    ok &= slower_than_light(m.vx, m.vy, m.vz, light_limit);
    return m;
}

VX_GUARDED void store(PairColumns& p, int b, M ok, const Motion& m)
{
    _mm512_mask_store_pd(p.x[b], ok, m.x);
    _mm512_mask_store_pd(p.y[b], ok, m.y);
    _mm512_mask_store_pd(p.z[b], ok, m.z);
    _mm512_mask_store_pd(p.vx[b], ok, m.vx);
    _mm512_mask_store_pd(p.vy[b], ok, m.vy);
    _mm512_mask_store_pd(p.vz[b], ok, m.vz);
    _mm512_mask_store_pd(p.ax[b], ok, m.ax);
    _mm512_mask_store_pd(p.ay[b], ok, m.ay);
    _mm512_mask_store_pd(p.az[b], ok, m.az);
}

} // namespace

bool guarded_pairs_available()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma");
    }();
    return available;
}

__attribute__((target("avx512f,fma"))) GuardedStep guarded_pair_step(PairColumns& p, unsigned lanes,
                                                                     double light_limit)
{
    M ok = static_cast<M>(lanes);
    const Motion first = body_step(p, 0, _mm512_load_pd(p.x[1]), _mm512_load_pd(p.y[1]),
                                   _mm512_load_pd(p.z[1]), light_limit, ok);
    const Motion second = body_step(p, 1, first.x, first.y, first.z, light_limit, ok);
    store(p, 0, ok, first);
    store(p, 1, ok, second);
    GuardedStep out;
    out.flagged = lanes & ~static_cast<unsigned>(ok);
    out.outside = (ok & ~in_safe_region(p, first.x, first.y, first.z)) |
                  static_cast<unsigned>(ok & ~in_safe_region(p, second.x, second.y, second.z)) << 8;
    return out;
}

} // namespace vx::x87
