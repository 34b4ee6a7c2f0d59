#include "sim/fp.h"

#include "sim/sine_cosine.h"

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
    // A NaN passes quietly; an infinity has no sine: an invalid operation.
    if (__builtin_isnan(a)) {
        s = c = a;
        return;
    }
    if (__builtin_isinf(a))
        raise_fault(FpFault::invalid);
    const SineCosine r = sine_cosine(a);
    s = to_x87(r.sine);
    c = to_x87(r.cosine);
}

} // namespace fp
} // namespace vx
