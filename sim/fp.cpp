// SPDX-License-Identifier: MIT
#include "sim/fp.h"

#include "sim/sine_cosine.h"

namespace vx {

namespace {
const char* fault_text(FpFault f)
{
    switch (f) {
        case FpFault::overflow:
            return "Floating point overflow";
        case FpFault::divide_by_zero:
            return "Floating point division by zero";
        case FpFault::invalid:
            break;
    }
    return "Invalid floating point operation";
}
} // namespace

FloatingPointError::FloatingPointError(FpFault f) : std::runtime_error(fault_text(f)), fault_(f) {}

void raise_fault(FpFault f) { throw FloatingPointError(f); }

namespace fp {

namespace {
// A result of sine_cosine in the arithmetic of this build, exactly.
ext from_parts(const ExtParts& p)
{
#ifdef VEXORBIA_ARITHMETIC_PORTABLE
    return Extended::from_parts(p.negative, p.exponent + 63, p.significand);
#else
    return to_x87(p);
#endif
}
} // namespace

void sincos(double a, ext& s, ext& c)
{
    // A NaN passes quietly; an infinity has no sine: an invalid operation.
    if (__builtin_isnan(a)) {
        s = c = ext(a);
        return;
    }
    if (__builtin_isinf(a))
        raise_fault(FpFault::invalid);
    const SineCosine r = sine_cosine(a);
    s = from_parts(r.sine);
    c = from_parts(r.cosine);
}

} // namespace fp
} // namespace vx
