// What the fuzz targets share: a check that stops the fuzzer with a message
// (libFuzzer then saves the input), and a state's fields by bit pattern.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/state_dump.h"

namespace vx::fuzz {

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::abort();
}

inline void check(bool ok, const std::string& what)
{
    if (!ok)
        fail(what);
}

using vx::dump;
using vx::hex;

} // namespace vx::fuzz
