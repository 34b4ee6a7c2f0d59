// SPDX-License-Identifier: MIT
#include "sim/sine_cosine.h"

#include <array>
#include <bit>
#include <stdexcept>

// The argument |x| = m * 2^e is reduced to x = (k + f) * pi/2, |f| <= 1/2,
// by multiplying m by the bits of 2/pi that matter (those that do not give
// a multiple of 4); then sine and cosine of r = f * pi/2 come from their
// Taylor series in fixed point. Each step's error is bounded, so the result
// is rounded only when the bound keeps it clear of a rounding midpoint;
// otherwise the evaluation is repeated with more words (Ziv's strategy).

namespace vx {
namespace sine_cosine_detail {

namespace {

constexpr std::uint64_t two_over_pi[40] = {
    0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041, 0xfe5163abdebbc561,
    0xb7246e3a424dd2e0, 0x06492eea09d1921c, 0xfe1deb1cb129a73e, 0xe88235f52ebb4484,
    0xe99c7026b45f7e41, 0x3991d639835339f4, 0x9c845f8bbdf9283b, 0x1ff897ffde05980f,
    0xef2f118b5a0a6d1f, 0x6d367ecf27cb09b7, 0x4f463f669e5fea2d, 0x7527bac7ebe5f17b,
    0x3d0739f78a5292ea, 0x6bfb5fb11f8d5d08, 0x56033046fc7b6bab, 0xf0cfbc209af4361d,
    0xa9e391615ee61b08, 0x6599855f14a06840, 0x8dffd8804d732731, 0x06061556ca73a8c9,
    0x60e27bc08c6b47c4, 0x19c367cddce8092a, 0x8359c4768b961ca6, 0xddaf44d15719053e,
    0xa5ff07053f7e33e8, 0x32c2de4f98327dbb, 0xc33d26ef6b1e5ef8, 0x9f3a1f35caf27f1d,
    0x87f121907c7c246a, 0xfa6ed5772d30433b, 0x15c614b59d19c3c2, 0xc4ad414d2c5d000c,
    0x467d862d71e39ac6, 0x9b0062337cd2b497, 0xa7b4d55537f63ed7, 0x1810a3fc764d2a9d,
};

constexpr std::uint64_t pi_over_four[16] = {
    0xc90fdaa22168c234, 0xc4c6628b80dc1cd1, 0x29024e088a67cc74, 0x020bbea63b139b22,
    0x514a08798e3404dd, 0xef9519b3cd3a431b, 0x302b0a6df25f1437, 0x4fe1356d6d51c245,
    0xe485b576625e7ec6, 0xf44c42e9a637ed6b, 0x0bff5cb6f406b7ed, 0xee386bfb5a899fa5,
    0xae9f24117c4b1fe6, 0x49286651ece45b3d, 0xc2007cb8a163bf05, 0x98da48361c55d39a,
};

constexpr int max_words = 16;
// The reduction keeps this many words more than the evaluation: its error,
// below 2^(55 - 64 * reduction words) in f, stays under the evaluation's
// last bit for every |f| >= 2^-137 (no double comes within 2^-61 of a
// multiple of pi/2).
constexpr int reduction_extra = 3;
// The window of 2/pi reaches bit e - 1 + 64 * (16 + 3) + 64 of it for e <= 971.
static_assert(64 * std::size(two_over_pi) > 970 + 64 * (max_words + reduction_extra) + 64);

// An error of 26 last-word units at most (see approximate); 64 leaves room.
constexpr std::uint64_t error_budget = 64;

// Multi-word integers, least significant word first.
template <int N>
struct Num {
    std::uint64_t w[N] = {};
    std::uint64_t& operator[](int i) { return w[i]; }
    const std::uint64_t& operator[](int i) const { return w[i]; }
    std::uint64_t* data() { return w; }
    const std::uint64_t* data() const { return w; }
};

// (hi:lo) / d and its remainder for hi < d, in two steps of 32 bits that
// keep each partial quotient below 2^32.
constexpr std::uint64_t divide_in_halves(std::uint64_t hi, std::uint64_t lo, std::uint32_t d,
                                         std::uint64_t& rem)
{
    const std::uint64_t n1 = (hi << 32) | (lo >> 32);
    const std::uint64_t q1 = n1 / d;
    const std::uint64_t n0 = ((n1 % d) << 32) | (lo & 0xffffffff);
    rem = n0 % d;
    return (q1 << 32) | (n0 / d);
}

[[gnu::always_inline]] inline void multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& hi,
                                            std::uint64_t& lo)
{
#ifdef __SIZEOF_INT128__
    multiply_wide(a, b, hi, lo);
#else
    multiply_narrow(a, b, hi, lo);
#endif
}

// a[0, NA) * b[0, NB).
template <int NA, int NB>
[[gnu::always_inline]] inline Num<NA + NB> multiply_words(const std::uint64_t* a,
                                                          const std::uint64_t* b)
{
    Num<NA + NB> out{};
    for (int i = 0; i < NA; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < NB; ++j) {
            std::uint64_t hi, lo;
            multiply(a[i], b[j], hi, lo);
            lo += carry;
            hi += lo < carry;
            out[i + j] += lo;
            hi += out[i + j] < lo;
            carry = hi;
        }
        out[i + NB] = carry;
    }
    return out;
}

// The low NOUT words of in >> bits.
template <int NOUT, int NIN>
Num<NOUT> shift_right(const Num<NIN>& in, int bits)
{
    Num<NOUT> out{};
    const int w = bits / 64, b = bits % 64;
    for (int i = 0; i < NOUT; ++i) {
        const int s = i + w;
        const std::uint64_t low = s < NIN ? in[s] : 0;
        const std::uint64_t high = s + 1 < NIN ? in[s + 1] : 0;
        out[i] = b ? (low >> b) | (high << (64 - b)) : low;
    }
    return out;
}

// a <<= bits, bits < 64N; the bits shifted out are lost.
template <int N>
void shift_left(Num<N>& a, int bits)
{
    const int w = bits / 64, b = bits % 64;
    for (int i = N - 1; i >= 0; --i) {
        const int s = i - w;
        const std::uint64_t high = s >= 0 ? a[s] : 0;
        const std::uint64_t low = s >= 1 ? a[s - 1] : 0;
        a[i] = b ? (high << b) | (low >> (64 - b)) : high;
    }
}

template <int N>
int leading_zeros(const Num<N>& a)
{
    for (int i = N - 1; i >= 0; --i)
        if (a[i] != 0)
            return 64 * (N - 1 - i) + std::countl_zero(a[i]);
    return 64 * N;
}

// Fixed point with one integer bit: value = A / 2^(64N - 1). One is the
// top word's top bit; values stay in [0, 1].

// a * b[0, N), truncated.
template <int N>
[[gnu::always_inline]] inline Num<N> fixed_multiply(const Num<N>& a, const std::uint64_t* b)
{
    const Num<2 * N> p = multiply_words<N, N>(a.data(), b);
    Num<N> out;
    for (int i = 0; i < N; ++i)
        out[i] = (p[N - 1 + i] >> 63) | (p[N + i] << 1);
    return out;
}

// a = 1 - a, for a <= 1.
template <int N>
[[gnu::always_inline]] inline void one_minus(Num<N>& a)
{
    std::uint64_t borrow = 0;
    for (int i = 0; i < N; ++i) {
        const std::uint64_t one = i == N - 1 ? std::uint64_t{1} << 63 : 0;
        const std::uint64_t d = one - a[i] - borrow;
        borrow = (a[i] > one) || (a[i] == one && borrow) ? 1 : 0;
        a[i] = d;
    }
}

// The smallest K whose first left-out term, (5/8)^(K+1) / (2K + first)!,
// is below 2^-(64n + 2): with |r| <= pi/4 the series' tails stay under a
// quarter of the last bit (first = 3 for the sine, 2 for the cosine).
constexpr int series_terms(int n, int first)
{
    double t = 1; // the term is t * 2^e2, t in [1, 2)
    int e2 = 0;
    for (int i = 2; i <= first; ++i)
        t /= i;
    for (int k = 0;; ++k) {
        t *= 0.625;
        if (k > 0)
            t /= double(2 * k + first - 1) * double(2 * k + first);
        while (t < 1) {
            t *= 2;
            --e2;
        }
        if (e2 + 1 <= -(64 * n + 2))
            return k;
    }
}

// The Horner factors 1 / ((2j + first - 3)(2j + first - 2)) in fixed point
// of max_words words, truncated; their top N words are the factor in N.
template <int first>
struct Factors {
    static constexpr int terms = series_terms(max_words, first);
    std::uint64_t words[terms + 1][max_words] = {};
    constexpr Factors()
    {
        for (int j = 1; j <= terms; ++j) {
            const auto d = static_cast<std::uint32_t>((2 * j + first - 3) * (2 * j + first - 2));
            std::uint64_t rem = 0;
            for (int i = max_words - 1; i >= 0; --i)
                words[j][i] =
                    divide_in_halves(rem, i == max_words - 1 ? std::uint64_t{1} << 63 : 0, d, rem);
        }
    }
};
constexpr Factors<3> sine_factors;
constexpr Factors<2> cosine_factors;

// 1 - z (1 - z (1 - ...) f_2) f_1 with the series' terms for N words.
template <int N, int first>
Num<N> horner(const Num<N>& z, const Factors<first>& factors)
{
    Num<N> h{};
    h[N - 1] = std::uint64_t{1} << 63;
    constexpr int terms = series_terms(N, first);
    for (int j = terms; j >= 1; --j) {
        h = fixed_multiply<N>(fixed_multiply<N>(z, h.data()), factors.words[j] + (max_words - N));
        one_minus<N>(h);
    }
    return h;
}

// 64 bits of 2/pi from bit i on (bit i has weight 2^-i; bits i <= 0 are 0).
std::uint64_t two_over_pi_bits(int i)
{
    const int p = i - 1;
    if (p <= -64)
        return 0;
    if (p < 0)
        return two_over_pi_bits(1) >> -p;
    const int w = p / 64, b = p % 64;
    return b ? (two_over_pi[w] << b) | (two_over_pi[w + 1] >> (64 - b)) : two_over_pi[w];
}

// The top N words of p * 2^exponent after normalising, with their exponent.
template <int N>
Approximation from_product(Num<2 * N> p, int exponent, bool negative)
{
    Approximation a;
    const int lz = leading_zeros<2 * N>(p);
    shift_left<2 * N>(p, lz);
    for (int i = 0; i < N; ++i)
        a.words[i] = p[N + i];
    a.exponent = exponent + 64 * N - lz;
    a.negative = negative;
    return a;
}

// Error (u = 2^(1 - 64N), relative unless said): r carries at most u from
// the reduction's 2/pi, u from cutting |f| to N words, u from pi/4 and u
// from the product, so 5u with slack; z = r^2 is off by at most 8u
// absolutely; each Horner step adds 3u (two products and its factor) and
// damps what it is given by z/d, so the sine's sum is within 5u and the
// cosine's within 9u (its last step divides by 2 only); with the final
// product the sine is within 12u and the cosine within 13u relatively, at
// most 26 units of the result's last bit, as the result is at least
// 2^(64N - 1) of them.
template <int N>
Approximations approximate_with(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const bool x_negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }

    // r = (-1)^f_negative * R * 2^r_exponent, R with its top bit set.
    Num<N> r{};
    int r_exponent;
    bool f_negative = false;
    int quadrant = 0;
    std::uint64_t error = error_budget;
    // Up to the double nearest pi/4 from below, r = x.
    constexpr std::uint64_t pi_over_four_below = 0x3fe921fb54442d18;
    if ((bits & ~(std::uint64_t{1} << 63)) <= pi_over_four_below) {
        const int lz = std::countl_zero(m);
        r[N - 1] = m << lz;
        r_exponent = e - lz - 64 * (N - 1);
    } else {
        constexpr int l = N + reduction_extra;
        // The window of 2/pi from bit e - 1: m * window / 2^(64l - 2) is
        // x * 2/pi less a multiple of 4, less by under 2^(55 - 64l).
        Num<l> window;
        for (int k = 0; k < l; ++k)
            window[k] = two_over_pi_bits(e - 1 + 64 * (l - 1 - k));
        Num<l + 1> product = multiply_words<l, 1>(window.data(), &m);
        quadrant = static_cast<int>(product[l - 1] >> 62);
        product[l - 1] &= ~(std::uint64_t{3} << 62);
        if ((product[l - 1] >> 61) & 1) {
            // f >= 1/2: the next multiple of pi/2 is nearer; |f| = 1 - f.
            quadrant = (quadrant + 1) & 3;
            f_negative = true;
            std::uint64_t borrow = 0;
            for (int i = 0; i < l; ++i) {
                const std::uint64_t w = product[i];
                product[i] = 0 - w - borrow;
                borrow = (w != 0 || borrow) ? 1 : 0;
            }
            product[l - 1] &= ~(std::uint64_t{3} << 62);
        }
        // |f| = f / 2^(64l - 2) >= 2^-(lz - 1).
        Num<l> f;
        for (int i = 0; i < l; ++i)
            f[i] = product[i];
        const int lz = leading_zeros<l>(f);
        const int beyond = lz - 2 - (64 * reduction_extra - 55);
        if (beyond > 0)
            error += beyond < 60 ? std::uint64_t{4} << beyond : std::uint64_t{1} << 63;
        shift_left<l>(f, lz);
        // r = |f| * pi/2 = F * pi/4 * 2^(3 - 64N - lz) / 2^(64N), F the top words.
        Num<N> quarter_pi;
        for (int i = 0; i < N; ++i)
            quarter_pi[i] = pi_over_four[N - 1 - i];
        const Approximation a = from_product<N>(
            multiply_words<N, N>(f.data() + (l - N), quarter_pi.data()), 3 - 128 * N - lz, false);
        for (int i = 0; i < N; ++i)
            r[i] = a.words[i];
        r_exponent = a.exponent;
    }

    // z = r^2 in fixed point: R^2 * 2^(2 r_exponent + 64N - 1).
    Num<N> z{};
    const int z_shift = -(2 * r_exponent + 64 * N - 1);
    if (z_shift < 128 * N)
        z = shift_right<N>(multiply_words<N, N>(r.data(), r.data()), z_shift);

    // sin |r| = R * S * 2^(r_exponent - 64N + 1); cos r = C * 2^(1 - 64N).
    const Num<N> s = horner<N>(z, sine_factors);
    const Num<N> c = horner<N>(z, cosine_factors);
    const Approximation sine_r = from_product<N>(multiply_words<N, N>(r.data(), s.data()),
                                                 r_exponent - 64 * N + 1, f_negative);
    Num<2 * N> padded{};
    for (int i = 0; i < N; ++i)
        padded[N + i] = c[i];
    const Approximation cosine_r = from_product<N>(padded, 1 - 128 * N, false);

    auto negated = [](Approximation a) {
        a.negative = !a.negative;
        return a;
    };
    Approximations out;
    switch (quadrant) {
        case 0:
            out = {sine_r, cosine_r};
            break;
        case 1:
            out = {cosine_r, negated(sine_r)};
            break;
        case 2:
            out = {negated(sine_r), negated(cosine_r)};
            break;
        default:
            out = {negated(cosine_r), sine_r};
            break;
    }
    if (x_negative)
        out.sine.negative = !out.sine.negative;
    out.sine.error = out.cosine.error = error;
    return out;
}

} // namespace

std::span<const std::uint64_t> two_over_pi_words() { return two_over_pi; }
std::span<const std::uint64_t> pi_over_four_words() { return pi_over_four; }

#ifdef __SIZEOF_INT128__
void multiply_wide(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo)
{
    __extension__ using u128 = unsigned __int128;
    const u128 p = static_cast<u128>(a) * b;
    hi = static_cast<std::uint64_t>(p >> 64);
    lo = static_cast<std::uint64_t>(p);
}
#endif

void multiply_narrow(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo)
{
    constexpr std::uint64_t mask = 0xffffffff;
    const std::uint64_t a0 = a & mask, a1 = a >> 32, b0 = b & mask, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t mid = (p00 >> 32) + (p01 & mask) + (p10 & mask);
    lo = (mid << 32) | (p00 & mask);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

Approximations approximate(double x, int count)
{
    switch (count) {
        case 2:
            return approximate_with<2>(x);
        case 3:
            return approximate_with<3>(x);
        case 4:
            return approximate_with<4>(x);
        case 8:
            return approximate_with<8>(x);
        case 16:
            return approximate_with<16>(x);
        default:
            throw std::invalid_argument("sine_cosine: no evaluation with that many words");
    }
}

bool round_decided(const Approximation& a, int n, ExtParts& out)
{
    // d = the words below the top one less one half of the top one's last bit.
    std::array<std::uint64_t, 16> d{};
    std::uint64_t borrow = 0;
    for (int i = 0; i < n - 1; ++i) {
        const std::uint64_t half = i == n - 2 ? std::uint64_t{1} << 63 : 0;
        const std::uint64_t w = a.words[i];
        d[i] = w - half - borrow;
        borrow = (w < half) || (w == half && borrow) ? 1 : 0;
    }
    const bool up = !borrow;
    if (!up) {
        std::uint64_t carry = 1;
        for (int i = 0; i < n - 1; ++i) {
            d[i] = ~d[i] + carry;
            carry = carry && d[i] == 0;
        }
    }
    bool clear = d[0] > a.error;
    for (int i = 1; i < n - 1; ++i)
        clear = clear || d[i] != 0;

    out.negative = a.negative;
    out.exponent = a.exponent + 64 * (n - 1);
    out.significand = a.words[n - 1];
    if (up && ++out.significand == 0) {
        out.significand = std::uint64_t{1} << 63;
        ++out.exponent;
    }
    return clear;
}

} // namespace sine_cosine_detail

SineCosine sine_cosine(double x)
{
    using namespace sine_cosine_detail;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    if (((bits >> 52) & 0x7ff) == 0x7ff)
        throw std::invalid_argument("sine_cosine: the argument is not finite");
    SineCosine out;
    out.cosine = {false, -63, std::uint64_t{1} << 63};
    if ((bits << 1) == 0) {
        out.sine = {(bits >> 63) != 0, 0, 0};
        return out;
    }
    // The last width's rounding stands: its error bound is below 2^-1000 of
    // the value, and no argument of the tests needed even the second width.
    for (int n : {2, 4, 16}) {
        const Approximations a = approximate(x, n);
        const bool sine_clear = round_decided(a.sine, n, out.sine);
        const bool cosine_clear = round_decided(a.cosine, n, out.cosine);
        if (sine_clear && cosine_clear)
            break;
    }
    return out;
}

} // namespace vx
