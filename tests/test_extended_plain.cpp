// SPDX-License-Identifier: MIT
// The portable extended type's tests again on its plain code, the one for
// compilers without unsigned __int128.
#define VEXORBIA_EXTENDED_NO_INT128
#define VX_EXTENDED_SUITE ExtendedWithoutInt128
#include "tests/test_extended.cpp"
