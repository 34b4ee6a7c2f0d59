// SPDX-License-Identifier: MIT
// The guarded FMA link against the x87 link, bit for bit: hand-made links
// in every class where the two roundings part and every class the guard
// flags, then millions of random and adversarial links and chains, through
// the guard itself, the threads' row sum and the one-core pass (each two
// links at a time where the processor has AVX-512F, and one at a time),
// with the FMA link and with the x87 link forced. Also compiled with the core
// at -O0 and at -O3 -march=native.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sim/x87/pair_terms.h"
#include "sim/x87/sum_link.h"
#include "tests/support/bits.h"

namespace vx {
namespace {

using pass::Source;
using pass::Term;
using pass::x87_link;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double max = std::numeric_limits<double>::max();
constexpr double min_sub = std::numeric_limits<double>::denorm_min();

bool fma_differs(double k, double d, double acc)
{
    return !same_bits(std::fma(k, d, acc), x87_link(k, d, acc));
}

// The FMA link with the row sums guarding two links at once, then one at
// a time, then the x87 link forced; restored after.
class BothLinks : public ::testing::Test {
protected:
    void TearDown() override
    {
        pass::use_fma_links(true);
        pass::use_wide_links(true);
    }
    template <class F>
    void each_link(F&& f)
    {
        const struct {
            const char* name;
            bool fma, wide;
        } links[] = {{"FMA link, two at a time", true, true},
                     {"FMA link, one at a time", true, false},
                     {"x87 link forced", false, false}};
        for (const auto& l : links) {
            // Without FMA the passes take the x87 link whatever is asked.
            if ((l.fma && !pass::fma_links_available()) ||
                (l.wide && !pass::wide_links_available()))
                continue;
            pass::use_fma_links(l.fma);
            pass::use_wide_links(l.wide);
            SCOPED_TRACE(l.name);
            f();
        }
    }
};

// A chain of links from acc through terms, the x87 way, as each kernel
// sums it: the threads' row sum and the one-core pass (whose pair terms
// are of a body at some place with copies of one other).
struct Chain {
    std::vector<Term> terms;
    double acc[3];
};

void expect_chain(const Chain& c, const std::string& what)
{
    double want[3] = {c.acc[0], c.acc[1], c.acc[2]};
    for (const Term& t : c.terms) {
        want[0] = x87_link(t.k, t.dx, want[0]);
        want[1] = x87_link(t.k, t.dy, want[1]);
        want[2] = x87_link(t.k, t.dz, want[2]);
    }
    const std::size_t n = c.terms.size();
    double got[3] = {c.acc[0], c.acc[1], c.acc[2]};
    pass::sum_terms(c.terms.data(), n, got[0], got[1], got[2]);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(same_bits(got[i], want[i]))
            << what << ", row sum, component " << i << ": " << got[i] << " for " << want[i];
    }

    std::vector<Source> src(n + pass::pass_padding, Source{3e10, -2e10, 1e9, 1e24, -6.674e13L});
    std::vector<Term> sums = c.terms, out(n + pass::pass_padding);
    sums.resize(n + pass::pass_padding);
    double p[3] = {c.acc[0], c.acc[1], c.acc[2]};
    std::uint8_t pixel_bad = 0;
    pass::fused_pass(1e11, 2e11, -3e10, src.data(), n, out.data(), sums.data(), p[0], p[1], p[2],
                     nullptr, nullptr, false, pixel_bad);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(same_bits(p[i], want[i]))
            << what << ", one-core pass, component " << i << ": " << p[i] << " for " << want[i];
    }
}

// Hand-made links: the classes where the FMA's one rounding and the x87's
// three part, and the classes the guard flags.
struct HandLink {
    const char* name;
    double k, d, acc;
    bool differs; // the FMA alone would give another double
};
const HandLink hand_links[] = {
    // Double rounding: k d + acc a hair below a midpoint, which the x87
    // rounds to the midpoint (product, then sum) and then to even.
    {"tie after the product's rounding, up", 0x1p-26 * (1 + 0x1p-33), 0x1p-27 * (1 - 0x1p-33),
     1 + 0x1p-52, true},
    {"tie after the sum's rounding, up", 0x1p-26 * (1 - 0x1p-32), 0x1p-27 * (1 + 0x1p-32),
     1 + 0x1p-52, true},
    {"tie after the product's rounding, down", -0x1p-26 * (1 + 0x1p-33), 0x1p-27 * (1 - 0x1p-33),
     1 + 3 * 0x1p-52, true},
    {"tie, negative sum", 0x1p-26 * (1 + 0x1p-33), 0x1p-27 * (1 - 0x1p-33), -(1 + 0x1p-52), true},
    {"tie at 2^-500", 0x1p-526 * (1 + 0x1p-33), 0x1p-27 * (1 - 0x1p-33), 0x1p-500 * (1 + 0x1p-52),
     true},
    {"tie at 2^-960", 0x1p-986 * (1 + 0x1p-33), 0x1p-27 * (1 - 0x1p-33), 0x1p-960 * (1 + 0x1p-52),
     true},
    {"tie at 2^-1000", 0x1p-1026 * (1 + 0x1p-33), 0x1p-27 * (1 - 0x1p-33),
     0x1p-1000 * (1 + 0x1p-52), true},
    {"exact midpoint, to even", 0x1p-53, 1, 1 + 0x1p-52, false},
    // Cancellation: |k d| far above the sum, whose low bits the x87's
    // product rounding loses.
    {"cancellation to 3 2^-104", 1 + 0x1p-52, 1 + 3 * 0x1p-52, -(1 + 0x1p-50), true},
    {"cancellation, product's low bits lost", 1 + 0x1p-30, 1 + 0x1p-31 + 0x1p-52,
     -(1 + 0x1p-30 + 0x1p-31), true},
    {"cancellation of a product exact in 64 bits", 3, 0.1, -0.30000000000000004, false},
    {"cancellation to zero", 3, 0.5, -1.5, false},
    // Subnormal results: the x87 rounds to 64 bits first, the store then to
    // the subnormal's few.
    {"subnormal tie", 0x1p-500 * (1 + 0x1p-33), 0x1p-575 * (1 - 0x1p-33), min_sub, true},
    {"subnormal result", 0x1p-540, 0x1p-530 * 1.75, 0, false},
    {"subnormal accumulator", 0.5, min_sub, 5 * min_sub, false},
    {"underflow to zero", 0x1p-600, 0x1p-600, 0, false},
    // Overflow: the x87 goes to the infinity where the FMA stays below it.
    {"overflow at the largest double's tie", 0x1p970 * (1 + 0x1p-33), 1 - 0x1p-33, max, true},
    {"overflow to infinity", 0x1p600, 0x1p500, 0, false},
    {"largest double kept", 0x1p900, 0x1p60, max, false},
    {"infinite sum of finites", max, 2, max, false},
    // Infinities and NaNs in (where the result is a NaN, both give the
    // same one; the guard flags them all the same).
    {"infinite k", inf, 1e-3, 1, false},
    {"infinite k times zero", inf, 0, 1, false},
    {"infinite accumulator", 1, 1, -inf, false},
    {"opposite infinities", inf, 1, -inf, false},
    {"NaN k", nan, 1, 2, false},
    {"NaN d", 1, -nan, 2, false},
    {"NaN accumulator", 1, 2, nan, false},
    // Signed zeros, and the pair term of a body with itself (k = 0).
    {"-0 + -0", -0.0, 1, -0.0, false},
    {"+0 + -0", 0.0, 1, -0.0, false},
    {"-0 d, +0 acc", 2, -0.0, 0.0, false},
    {"x - x", 1.5, 2, -3, false},
    {"the body itself", 0, 0, 1.25e-3, false},
    // Powers of two, whose gap below is half that above.
    {"tie next to a power of two", 0x1p-54, -1, 1, false},
    {"power of two result", 0.25, 2, 0.5, false},
    // Plain links, far from any midpoint.
    {"plain", -6.674e-11 * 5.97e24 / 1e30, 1.3e10, 2.5e-3, false},
    {"plain, negative", 1.234e-21, -7.5e11, -3.1e-8, false},
};

TEST_F(BothLinks, HandMadeLinksHaveTheX87LinksBits)
{
    if (pass::fma_links_available())
        for (const HandLink& h : hand_links) {
            EXPECT_EQ(fma_differs(h.k, h.d, h.acc), h.differs) << h.name;
            const double d[3] = {h.d, -h.d, h.d}, acc[3] = {h.acc, -h.acc, 0.5};
            double out[3];
            const unsigned flags = pass::guarded_links(h.k, d, acc, out);
            for (int c = 0; c < 3; ++c) {
                if (!(flags >> c & 1)) {
                    EXPECT_TRUE(same_bits(out[c], x87_link(h.k, d[c], acc[c])))
                        << h.name << ", component " << c << " not flagged";
                }
            }
            if (h.differs) {
                EXPECT_EQ(flags & 3, 3u) << h.name << ": a link that needs the x87 is not flagged";
            }
        }
    // Each link alone, and with the pair term of the body itself (which
    // keeps acc) before and after it, so that where two links are guarded
    // at once it is in turn the first and the second of a pair and the one
    // an odd count does alone.
    each_link([] {
        const Term itself{0, 0, 0, 0, 0, 0};
        for (const HandLink& h : hand_links) {
            const Term hard{h.d, -h.d, 2 * h.d, h.k, 0, 0};
            for (std::size_t length = 1; length <= 3; ++length)
                for (std::size_t at = 0; at < length; ++at) {
                    Chain c{std::vector<Term>(length, itself), {h.acc, -h.acc, 2 * h.acc}};
                    c.terms[at] = hard;
                    expect_chain(c, std::string(h.name) + ", link " + std::to_string(at + 1) +
                                        " of " + std::to_string(length));
                }
        }
    });
}

// Links made to land near a midpoint of the doubles, or to cancel, or
// plain, on any accumulator, with now and then a special value.
class LinkMaker {
public:
    explicit LinkMaker(std::uint64_t seed) : rng_(seed) {}

    double k()
    {
        const double v = std::ldexp(unit(rng_) + 0.5, exponent(-60, 10));
        return coin() ? v : -v;
    }

    // A d for k on acc, of kind 0 .. 3: near a midpoint, cancelling,
    // plain, or now and then special.
    double d(double k, double acc, int kind)
    {
        if (kind == 3 && std::uniform_int_distribution<int>(0, 15)(rng_) == 0) {
            const double specials[] = {0.0, -0.0, inf, -inf, nan, max, min_sub, 0x1p-1022};
            return specials[std::uniform_int_distribution<int>(0, 7)(rng_)];
        }
        if (acc == 0 || !std::isfinite(acc) || kind >= 2) {
            const double v = std::ldexp(unit(rng_) + 0.5, exponent(-40, 40));
            return coin() ? v : -v;
        }
        if (kind == 1) // k d about -acc, some ulps away
            return nudge(static_cast<double>(-static_cast<long double>(acc) / k));
        // k d about (m + 1/2) ulps of acc, m up to 2^j.
        int e = 0;
        std::frexp(acc, &e);
        const long double ulp = std::ldexp(1.0L, e - 53);
        const int j = exponent(0, 40);
        const long double m = std::floor(std::ldexp(unit(rng_), j));
        const long double target = (coin() ? m + 0.5L : -m - 0.5L) * ulp;
        return nudge(static_cast<double>(target / k));
    }

private:
    int exponent(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool coin() { return rng_() & 1; }
    // v moved by a few ulps either way.
    double nudge(double v)
    {
        for (int i = std::uniform_int_distribution<int>(-2, 2)(rng_); i != 0; i += i > 0 ? -1 : 1)
            v = std::nextafter(v, i > 0 ? inf : -inf);
        return v;
    }
    std::mt19937_64 rng_;
    std::uniform_real_distribution<double> unit{0.0, 1.0};
};

TEST(SumLink, MillionsOfAdversarialLinksFlaggedWhereTheyDiffer)
{
    if (!pass::fma_links_available())
        GTEST_SKIP() << "no FMA on this processor: the guarded link is not used";
    LinkMaker make(24);
    std::uniform_real_distribution<double> size(-30, 30);
    std::mt19937_64 rng(7);
    long links = 0, differ = 0, flagged = 0;
    for (int i = 0; i < 700000; ++i) {
        const double k = make.k();
        double d[3], acc[3], out[3];
        for (int c = 0; c < 3; ++c) {
            acc[c] = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng), size(rng));
            d[c] = make.d(k, acc[c], (i + c) % 4);
        }
        const unsigned flags = pass::guarded_links(k, d, acc, out);
        for (int c = 0; c < 3; ++c) {
            ++links;
            const double want = x87_link(k, d[c], acc[c]);
            flagged += flags >> c & 1;
            differ += fma_differs(k, d[c], acc[c]);
            if (!(flags >> c & 1)) {
                ASSERT_TRUE(same_bits(out[c], want))
                    << std::hexfloat << "k " << k << " d " << d[c] << " acc " << acc[c]
                    << ": FMA link " << out[c] << ", x87 link " << want;
            }
        }
    }
    // Adversarial enough: many links need the x87, and the guard flags
    // not many more.
    EXPECT_GT(differ, links / 50) << differ << " of " << links << " links differ";
    EXPECT_LT(flagged, 4 * differ) << flagged << " flagged, " << differ << " differ";
    RecordProperty("links", std::to_string(links));
    RecordProperty("differ", std::to_string(differ));
    RecordProperty("flagged", std::to_string(flagged));
}

TEST_F(BothLinks, AdversarialChainsHaveTheX87LinksBits)
{
    each_link([] {
        LinkMaker make(2026);
        std::mt19937_64 rng(5);
        for (int row = 0; row < 60000; ++row) {
            Chain c;
            for (double& a : c.acc)
                a = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng),
                               std::uniform_int_distribution<int>(-30, 0)(rng));
            double running[3] = {c.acc[0], c.acc[1], c.acc[2]};
            const int length = std::uniform_int_distribution<int>(1, 12)(rng);
            for (int i = 0; i < length; ++i) {
                Term t{};
                t.k = make.k();
                double* d[3] = {&t.dx, &t.dy, &t.dz};
                for (int comp = 0; comp < 3; ++comp) {
                    *d[comp] = make.d(t.k, running[comp], (row + i + comp) % 4);
                    running[comp] = x87_link(t.k, *d[comp], running[comp]);
                }
                c.terms.push_back(t);
            }
            expect_chain(c, "row " + std::to_string(row));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    });
}

} // namespace
} // namespace vx
