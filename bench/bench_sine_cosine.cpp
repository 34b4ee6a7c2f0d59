// SPDX-License-Identifier: MIT
// Speed of the view's sine and cosine (sine_cosine, three calls per view)
// for arguments of the sizes views give, up to the largest double, beside
// the x87 unit's fsincos that it replaced (not correctly rounded).
#include <benchmark/benchmark.h>

#include "sim/sine_cosine.h"

namespace {

using namespace vx;

// Below pi/4 (no reduction), 2, the radians of 10^6 and of 2^31 degrees, 1e300.
constexpr double arguments[] = {0.5, 2, 17453.292519943294, 37480660.29033894, 1e300};
constexpr const char* labels[] = {"0.5", "2", "1e6 degrees", "2^31 degrees", "1e300"};

void BM_SineCosine(benchmark::State& state)
{
    const double x = arguments[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(sine_cosine(x));
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_SineCosine)->DenseRange(0, 4);

#if defined(__x86_64__) || defined(__i386__)
void BM_X87Fsincos(benchmark::State& state)
{
    const long double x = arguments[state.range(0)];
    for (auto _ : state) {
        long double s, c;
        __asm__ volatile("fsincos" : "=t"(c), "=u"(s) : "0"(x));
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(c);
    }
    state.SetLabel(labels[state.range(0)]);
}
// fsincos takes arguments below 2^63 only.
BENCHMARK(BM_X87Fsincos)->DenseRange(0, 3);
#endif

} // namespace
