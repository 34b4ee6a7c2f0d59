# SPDX-License-Identifier: MIT
# The arithmetic the simulation computes in: VEXORBIA_ARITHMETIC=x87 is the
# x87 unit's 80-bit long double (the default where long double is that
# type, as on x86-64 with GCC or Clang); =portable is the same format in
# integers (sim/extended.h), the same bits on any processor. Sets
# VEXORBIA_TARGET_FP_FLAGS: on x86, doubles in SSE registers so that no
# excess precision creeps in.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <limits>
static_assert(std::numeric_limits<long double>::digits == 64, \"\");
int main() { return 0; }
" VEXORBIA_HAS_X87_LONG_DOUBLE)
if(VEXORBIA_HAS_X87_LONG_DOUBLE)
  set(default_arithmetic x87)
else()
  set(default_arithmetic portable)
endif()
set(VEXORBIA_ARITHMETIC ${default_arithmetic} CACHE STRING
    "The extended arithmetic: x87 (the x87 unit) or portable (integers, any processor)")
set_property(CACHE VEXORBIA_ARITHMETIC PROPERTY STRINGS x87 portable)
if(NOT VEXORBIA_ARITHMETIC MATCHES "^(x87|portable)$")
  message(FATAL_ERROR "VEXORBIA_ARITHMETIC must be x87 or portable, not '${VEXORBIA_ARITHMETIC}'")
endif()
if(VEXORBIA_ARITHMETIC STREQUAL "x87" AND NOT VEXORBIA_HAS_X87_LONG_DOUBLE)
  message(FATAL_ERROR
    "VEXORBIA_ARITHMETIC=x87 needs a target whose long double is the x87 80-bit "
    "extended type (64-bit significand), as on x86-64 with GCC or Clang. Build "
    "with -DVEXORBIA_ARITHMETIC=portable on this target.")
endif()
message(STATUS "Extended arithmetic: ${VEXORBIA_ARITHMETIC}")

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  set(VEXORBIA_TARGET_FP_FLAGS -mfpmath=sse -msse2)
else()
  set(VEXORBIA_TARGET_FP_FLAGS)
endif()
