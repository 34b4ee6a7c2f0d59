// SPDX-License-Identifier: MIT
// The guarded FMA link, in AVX and FMA code chosen at run time (the build
// assumes neither), and the sum of a row of pair terms with it.
#include "sim/x87/sum_link.h"

#include <immintrin.h>

#include <atomic>

#include "sim/x87/sum_link_guard.h"

namespace vx::pass {

namespace {

std::atomic<bool> fma_wanted{true}, wide_wanted{true};

#define VX_FMA_CODE __attribute__((target("avx,fma")))

VX_FMA_CODE inline __m256d constant(const double (&c)[4]) { return _mm256_load_pd(c); }

// The guard of sum_link_guard.h on the lanes x, y, z (lane 3 holds d = 0
// and is not looked at): f = fma(k, d, acc), and the flagged lanes' bits.
VX_FMA_CODE inline unsigned guard(__m256d k, __m256d d, __m256d acc, __m256d& f)
{
    f = _mm256_fmadd_pd(k, d, acc);
    // g + err = acc - f exactly (the error of g's rounding, by TwoSum).
    const __m256d g = _mm256_sub_pd(acc, f);
    const __m256d back = _mm256_sub_pd(g, acc);
    const __m256d err =
        _mm256_sub_pd(_mm256_sub_pd(acc, _mm256_sub_pd(g, back)), _mm256_add_pd(f, back));
    // rho = k d + acc - f, to far better than the margin.
    const __m256d rho = _mm256_add_pd(_mm256_fmadd_pd(k, d, g), err);
    const __m256d abs = constant(guard_constants.abs);
    const __m256d abs_f = _mm256_and_pd(f, abs);
    const __m256d margin =
        _mm256_fmadd_pd(_mm256_add_pd(_mm256_and_pd(g, abs), abs_f),
                        constant(guard_constants.margin), _mm256_and_pd(rho, abs));
    const __m256d gap = _mm256_and_pd(_mm256_mul_pd(abs_f, constant(guard_constants.gap)),
                                      constant(guard_constants.top));
    const __m256d flag = _mm256_cmp_pd(margin, gap, _CMP_NLT_UQ);
    return static_cast<unsigned>(_mm256_movemask_pd(flag)) & 7u;
}

// The x87 links of the three components, from acc into out.
inline void x87_links(const Term& t, const double acc[4], double out[4])
{
    out[0] = x87_link(t.k, t.dx, acc[0]);
    out[1] = x87_link(t.k, t.dy, acc[1]);
    out[2] = x87_link(t.k, t.dz, acc[2]);
    out[3] = acc[3];
}

VX_FMA_CODE void sum_fma(const Term* t, std::size_t n, double& ax, double& ay, double& az)
{
    const __m256d keep = constant(guard_constants.xyz);
    __m256d acc = _mm256_set_pd(0, az, ay, ax);
    for (std::size_t i = 0; i < n; ++i) {
        const __m256d d = _mm256_and_pd(_mm256_loadu_pd(&t[i].dx), keep);
        const __m256d k = _mm256_broadcast_sd(&t[i].k);
        __m256d f;
        if (__builtin_expect(guard(k, d, acc, f) != 0, 0)) {
            alignas(32) double before[4], after[4];
            _mm256_store_pd(before, acc);
            x87_links(t[i], before, after);
            f = _mm256_load_pd(after);
        }
        acc = f;
    }
    alignas(32) double out[4];
    _mm256_store_pd(out, acc);
    ax = out[0];
    ay = out[1];
    az = out[2];
}

#define VX_WIDE_CODE __attribute__((target("avx512f,avx,fma")))

VX_WIDE_CODE inline __m512d wide(__m256d low, __m256d high)
{
    // The masked form: the plain one's undefined pass-through upsets -Wuninitialized.
    const __m512d z = _mm512_castpd256_pd512(low);
    return _mm512_mask_insertf64x4(z, 0xFF, z, high, 1);
}

VX_WIDE_CODE inline __m512d wide_and(__m512d a, __m512d b)
{
    return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
}

// sum_fma two links at a time, the guard of both in one set of 8-lane
// operations (half the operations a link, where the processor has them):
// a pair with any link flagged is done again by the x87.
VX_WIDE_CODE void sum_fma_wide(const Term* t, std::size_t n, double& ax, double& ay, double& az)
{
    const __m256d keep = constant(guard_constants.xyz);
    const __m512d abs = wide(constant(guard_constants.abs), constant(guard_constants.abs));
    const __m512d top = wide(constant(guard_constants.top), constant(guard_constants.top));
    const __m512d margin_of = _mm512_set1_pd(0x1p-63);
    const __m512d gap_of = _mm512_set1_pd(guard_constants.gap[0]);
    __m256d acc = _mm256_set_pd(0, az, ay, ax);
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256d d1 = _mm256_and_pd(_mm256_loadu_pd(&t[i].dx), keep);
        const __m256d d2 = _mm256_and_pd(_mm256_loadu_pd(&t[i + 1].dx), keep);
        const __m256d k1 = _mm256_broadcast_sd(&t[i].k), k2 = _mm256_broadcast_sd(&t[i + 1].k);
        const __m256d f1 = _mm256_fmadd_pd(k1, d1, acc);
        const __m256d f2 = _mm256_fmadd_pd(k2, d2, f1);
        // The guard of sum_link_guard.h, as guard() forms it.
        const __m512d a = wide(acc, f1), f = wide(f1, f2), k = wide(k1, k2), d = wide(d1, d2);
        const __m512d g = _mm512_sub_pd(a, f);
        const __m512d back = _mm512_sub_pd(g, a);
        const __m512d err =
            _mm512_sub_pd(_mm512_sub_pd(a, _mm512_sub_pd(g, back)), _mm512_add_pd(f, back));
        const __m512d rho = _mm512_add_pd(_mm512_fmadd_pd(k, d, g), err);
        const __m512d abs_f = wide_and(f, abs);
        const __m512d margin =
            _mm512_fmadd_pd(_mm512_add_pd(wide_and(g, abs), abs_f), margin_of, wide_and(rho, abs));
        const __m512d gap = wide_and(_mm512_mul_pd(abs_f, gap_of), top);
        if (__builtin_expect((_mm512_cmp_pd_mask(margin, gap, _CMP_NLT_UQ) & 0x77) != 0, 0)) {
            alignas(32) double before[4], between[4], after[4];
            _mm256_store_pd(before, acc);
            x87_links(t[i], before, between);
            x87_links(t[i + 1], between, after);
            acc = _mm256_load_pd(after);
        } else {
            acc = f2;
        }
    }
    alignas(32) double out[4];
    _mm256_store_pd(out, acc);
    ax = out[0];
    ay = out[1];
    az = out[2];
    if (i < n)
        sum_fma(t + i, n - i, ax, ay, az);
}

VX_FMA_CODE unsigned guarded_fma(double k, const double d[3], const double acc[3], double out[3])
{
    __m256d f;
    const unsigned flags = guard(_mm256_set1_pd(k), _mm256_set_pd(0, d[2], d[1], d[0]),
                                 _mm256_set_pd(0, acc[2], acc[1], acc[0]), f);
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, f);
    for (int c = 0; c < 3; ++c)
        out[c] = lanes[c];
    return flags;
}

} // namespace

bool fma_links_available()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
    }();
    return available;
}

bool wide_links_available()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return fma_links_available() && __builtin_cpu_supports("avx512f");
    }();
    return available;
}

void use_wide_links(bool on) { wide_wanted.store(on, std::memory_order_relaxed); }

bool wide_links() { return wide_links_available() && wide_wanted.load(std::memory_order_relaxed); }

bool fma_links() { return fma_links_available() && fma_wanted.load(std::memory_order_relaxed); }

void use_fma_links(bool on) { fma_wanted.store(on, std::memory_order_relaxed); }

unsigned guarded_links(double k, const double d[3], const double acc[3], double out[3])
{
    return guarded_fma(k, d, acc, out);
}

void sum_terms(const Term* t, std::size_t n, double& ax, double& ay, double& az)
{
    if (fma_links()) {
        if (wide_links())
            sum_fma_wide(t, n, ax, ay, az);
        else
            sum_fma(t, n, ax, ay, az);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        add_pull(t[i], ax, ay, az);
}

} // namespace vx::pass
