#include "sim/fp.h"

#include <cmath>

namespace vx {

namespace {
const char* fault_text(FpFault f)
{
    switch (f) {
    case FpFault::overflow: return "Floating point overflow";
    case FpFault::divide_by_zero: return "Floating point division by zero";
    case FpFault::invalid: break;
    }
    return "Invalid floating point operation";
}
} // namespace

FloatingPointError::FloatingPointError(FpFault f)
    : std::runtime_error(fault_text(f)), fault_(f)
{
}

void raise_fault(FpFault f) { throw FloatingPointError(f); }

namespace fp {

#if defined(__x86_64__) || defined(__i386__)
void sincos(double a, ext& s, ext& c)
{
    long double x = a;
    long double sn, cs;
    // fsincos replaces st(0) by its sine and pushes the cosine.
    __asm__("fsincos" : "=t"(cs), "=u"(sn) : "0"(x));
    s = sn;
    c = cs;
}
#else
// Without the x87 unit: the host's long double sine and cosine (binary128
// on ARM64, some 2^-112 off), rounded once to 64 bits; 0 and 1 at 0. Our
// own correctly rounded sine and cosine take this place.
void sincos(double a, ext& s, ext& c)
{
    static_assert(std::numeric_limits<long double>::digits > 64,
                  "the portable sine needs a long double wider than the x87's");
    s = ext(std::sin(static_cast<long double>(a)));
    c = ext(std::cos(static_cast<long double>(a)));
}
#endif

} // namespace fp
} // namespace vx
