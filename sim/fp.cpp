#include "sim/fp.h"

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

void sincos(double a, ext& s, ext& c)
{
    ext x = a;
    ext sn, cs;
    // fsincos replaces st(0) by its sine and pushes the cosine.
    __asm__("fsincos" : "=t"(cs), "=u"(sn) : "0"(x));
    s = sn;
    c = cs;
}

} // namespace fp
} // namespace vx
