// SPDX-License-Identifier: MIT
// The sum link of the pair terms, acc = double(ext(k) d + acc): the x87
// link itself, and on processors with FMA a guarded FMA link with the same
// bits, whose chain is one FMA (4 cycles) instead of an x87 store and load
// (about 20). Invariant: every link the guard does not flag gives the x87
// link's double; flagged links are done the x87 way.
#pragma once

#include <cstddef>

#include "sim/fp.h"
#include "sim/x87/pair_terms.h"

namespace vx::pass {

// The x87 link: k d rounded to 64 bits, + acc rounded to 64 bits, stored
// to a double.
inline double x87_link(double k, double d, double acc)
{
    return static_cast<double>(static_cast<ext>(k) * d + acc);
}

// True where the processor has FMA and AVX and the system keeps the ymm
// registers.
bool fma_links_available();
// True when the passes link with the guarded FMA (by default where it is
// available); use_fma_links(false) makes them take the x87 link, so that
// both ways can be tested on one machine. Set it between runs only.
bool fma_links();
void use_fma_links(bool on);

// True where the processor also has AVX-512F: the row sums and the
// one-core pass guard two links at once. use_wide_links(false) makes them
// guard one at a time; wide_links() says which they do.
bool wide_links_available();
bool wide_links();
void use_wide_links(bool on);

// The guarded FMA link of one body's three components with the same k:
// out[c] = fma(k, d[c], acc[c]); returns the flagged components' bits
// (bit c for component c), whose out is not to be used. Only where
// fma_links_available().
unsigned guarded_links(double k, const double d[3], const double acc[3], double out[3]);

// The pulls of terms t[0 .. n-1] summed into (ax, ay, az) in index order,
// each link as add_pull forms it, with the guarded FMA link where
// fma_links().
void sum_terms(const Term* t, std::size_t n, double& ax, double& ay, double& az);

} // namespace vx::pass
